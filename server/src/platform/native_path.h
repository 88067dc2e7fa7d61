#pragma once
// Paths travel through the service as UTF-8 text (settings, replies, log lines) and become
// file-system paths only here. On Windows a narrow std::filesystem::path is read in the
// ANSI code page, which garbles every Chinese folder name; these go through UTF-16 instead.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillora {

std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

// An environment variable as UTF-8; empty when it is unset. Windows keeps the environment
// in UTF-16, so it is read there as such rather than through the ANSI copy.
std::string envUtf8(const char* name);

}  // namespace quillora
