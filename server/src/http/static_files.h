#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace quillora {

struct StaticFile {
  std::filesystem::path path;
  std::string contentType;
  std::string cacheControl;
};

// Maps a request path to a file inside the web root. Returns nothing for anything that is
// not a regular file strictly inside the root: "..", encoded separators, symlinks leading out.
std::optional<StaticFile> resolveStaticFile(const std::filesystem::path& webRoot, const std::string& requestPath);

std::string contentTypeFor(const std::filesystem::path& file);

}  // namespace quillora
