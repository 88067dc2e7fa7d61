#pragma once
// The port of the last start, kept in a small state file beside the crash log. The page's
// origin includes the port, and the web view keeps local storage (language, theme, layout,
// snapshots of unsaved text) per origin, so reusing the port is what carries them over.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/env.h"
#include "shell/result.h"

namespace quillora {

// The state file: in the crash log's folder under the local application data folder, else
// in the temporary folder; nothing when neither is known.
std::optional<std::filesystem::path> port_state_file(const EnvLookup& env,
                                                     const std::filesystem::path& temp_dir);

// The port a state file's text names; nothing for a garbled text or a port out of range.
std::optional<std::uint16_t> parse_port_state(const std::string& text);
std::string port_state_text(std::uint16_t port);

std::optional<std::uint16_t> read_remembered_port(const std::filesystem::path& file);
// Replaces the file as a whole, so that a crash while writing never leaves half a file.
Status remember_port(const std::filesystem::path& file, std::uint16_t port);

// The app's own ports: a small fixed range below the dynamic range (49152 and up), which
// Windows hands out, and reserves in blocks at boot where Hyper-V, WSL 2 or Docker run. A
// port there changes from start to start, and with it the page's origin and its storage.
inline constexpr std::uint16_t kFirstAppPort = 37800;
inline constexpr std::uint16_t kAppPortCount = 100;

// The remembered port when it is free, else the first free one of the app's ports, else
// (all of them taken) one the system picks.
Result<std::uint16_t> choose_port(std::optional<std::uint16_t> remembered,
                                  const std::function<bool(std::uint16_t)>& is_free,
                                  const std::function<Result<std::uint16_t>()>& pick_free);

}  // namespace quillora
