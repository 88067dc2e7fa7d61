#pragma once
// The portable build (绿色版): with a file named "portable" beside the program, everything the
// program keeps (articles, settings, its logs and the web view's profile) lives in the
// folder "data" beside it, so the whole folder can move to another machine or a USB stick.
#include <filesystem>
#include <optional>

#include "shell/env.h"
#include "shell/launch_settings.h"

namespace quillora {

inline constexpr const char* kPortableMarker = "portable";
inline constexpr const char* kPortableDataFolder = "data";

// "data" beside the program when the marker file is there.
std::optional<std::filesystem::path> portable_data_folder(const std::filesystem::path& program);

// The environment the shell takes its own folders from: in a portable copy the local
// application data folder is the data folder beside the program.
EnvLookup shell_environment(const EnvLookup& base, const std::optional<std::filesystem::path>& portable);
// The same for this process (the program's own location decides).
EnvLookup shell_environment();

// What the service must be told in a portable copy: its settings folder, and a default
// data folder beside the program.
Environment portable_service_environment(const std::optional<std::filesystem::path>& portable);

}  // namespace quillora
