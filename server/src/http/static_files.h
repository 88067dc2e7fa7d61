#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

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

// The client's files, read once and kept while their size and time stay as on disk (looked
// at on every request), so a page load costs no file reads.
class StaticFileCache {
 public:
  explicit StaticFileCache(std::filesystem::path webRoot) : root_(std::move(webRoot)) {}

  struct Hit {
    std::shared_ptr<const std::string> body;
    std::string contentType;
    std::string cacheControl;
  };
  // Nothing when no such file is served; throws std::runtime_error when it cannot be read.
  std::optional<Hit> get(const std::string& requestPath);

 private:
  struct Entry {
    StaticFile file;
    std::pair<std::uintmax_t, long long> stamp;  // size, modification time
    std::shared_ptr<const std::string> body;
  };
  std::filesystem::path root_;
  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace quillora
