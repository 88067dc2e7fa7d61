#pragma once
#include <filesystem>
#include <string>

namespace quillora {

// Where settings live: QUILLORA_CONFIG_DIR, else the system's per-user config folder.
std::filesystem::path configDir();

// Where data lives when neither QUILLORA_DATA_DIR nor the settings name a folder.
std::filesystem::path defaultDataDir();

// QUILLORA_DATA_DIR, else the folder chosen in the settings, else the default.
std::filesystem::path resolveDataDir(const std::string& configured);

// Creates the folder (and its parents) readable by the owner only where the system allows.
void ensurePrivateDir(const std::filesystem::path& dir);

}  // namespace quillora
