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

// The client's pages may load only their own files and talk only to this service: an AI
// answer that smuggles in an image or a script address cannot send article text anywhere.
// Styles allow inline text because plugins contribute style sheets as text.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
    "connect-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'self'";

// Maps a request path to a file inside the web root. Returns nothing for anything that is
// not a regular file strictly inside the root: "..", encoded separators, symlinks leading out.
std::optional<StaticFile> resolveStaticFile(const std::filesystem::path& webRoot, const std::string& requestPath);

std::string contentTypeFor(const std::filesystem::path& file);

}  // namespace quillora
