#pragma once
#include <cstddef>
#include <string>

namespace quillora {

// Longest file name, in bytes of UTF-8, that the export hands out.
constexpr std::size_t kMaxFileNameBytes = 200;

// The file name for the title with the extension (no dot), without characters file systems
// refuse and at most kMaxFileNameBytes long.
std::string exportFileName(const std::string& title, const std::string& extension);

// "Content-Disposition" value naming the file after the title, with the UTF-8 name in
// filename*= and a plain ASCII fallback in filename=.
std::string exportDisposition(const std::string& title, const std::string& extension = "md");

}  // namespace quillora
