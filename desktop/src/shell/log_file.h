#pragma once
// The crash log's file: opened for appending, created when missing, and shared for reading,
// writing and deleting while open. Each platform implements it.
#include <cstdio>
#include <filesystem>
#include <string>

namespace quillora {

// The open file, or nullptr with the system's error text in `error`.
std::FILE* open_log_for_append(const std::filesystem::path& path, std::string& error);

}  // namespace quillora
