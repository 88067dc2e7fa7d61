/*
 * Maps request paths to files under the web root and serves them with a content type and a cache
 * rule. resolveStaticFile first rejects paths by their text, then canonicalises the root and the
 * target and requires the target to lie strictly under the root. StaticFileCache::get does all its
 * work under one mutex. It checks a remembered entry against the file's current size and
 * modification time, and otherwise resolves and reads the file afresh. Bodies are shared pointers,
 * so a returned Hit stays valid even after the map is cleared.
 */
#include "http/static_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <unordered_map>

#include "platform/native_path.h"

namespace quillora {

namespace fs = std::filesystem;

std::string contentTypeFor(const fs::path& file) {
  static const std::unordered_map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},     {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"}, {".map", "application/json; charset=utf-8"},
      {".svg", "image/svg+xml"},                 {".png", "image/png"},
      {".jpg", "image/jpeg"},                    {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},                     {".webp", "image/webp"},
      {".ico", "image/x-icon"},                  {".woff", "font/woff"},
      {".woff2", "font/woff2"},                  {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},     {".md", "text/markdown; charset=utf-8"},
      {".wasm", "application/wasm"},             {".webmanifest", "application/manifest+json"}};
  // The extension is lowercased, so ".PNG" matches ".png". A name with no extension, or an
  // unlisted one, falls through to application/octet-stream.
  std::string ext = pathToUtf8(file.extension());
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

std::optional<StaticFile> resolveStaticFile(const fs::path& webRoot, const std::string& requestPath) {
  std::string rel = requestPath;
  // Only absolute request paths are served. A backslash is refused because the segment check below
  // splits only on '/', and a backslash could act as a separator on Windows.
  if (rel.empty() || rel[0] != '/') return std::nullopt;
  if (rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos) return std::nullopt;
  rel.erase(0, 1);
  // A bare "/" serves the root's index.html.
  if (rel.empty()) rel = "index.html";
  // Refuse any ".." segment outright rather than trusting normalisation.
  for (std::size_t start = 0; start <= rel.size();) {
    // The loop runs while start <= size, so the last segment, or an empty one after a trailing
    // slash, is checked too. For example, "a/../b" yields "a", "..", "b" and is refused, while
    // "..." compares unequal because its length is 3, so it passes.
    std::size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    if (rel.compare(start, end - start, "..") == 0) return std::nullopt;
    start = end + 1;
  }
  std::error_code ec;
  // The root is canonicalised as well, so the prefix test below compares resolved paths. A missing
  // root refuses everything.
  fs::path root = fs::canonical(webRoot, ec);
  if (ec) return std::nullopt;
  // canonical follows symlinks and fails when the target does not exist. Directories are refused
  // by the regular-file test.
  fs::path full = fs::canonical(root / pathFromUtf8(rel), ec);
  if (ec || !fs::is_regular_file(full, ec)) return std::nullopt;
  // Symlinks inside the root must not lead outside it.
  auto r = root.native(), f = full.native();
  // The separator test stops a sibling with the same prefix: with root "/srv/web", "/srv/webx/a"
  // matches the prefix but has 'x' next and is refused. The size test refuses the root itself.
  if (f.size() <= r.size() || f.compare(0, r.size(), r) != 0 || f[r.size()] != fs::path::preferred_separator)
    return std::nullopt;

  // The default "no-cache" makes browsers revalidate every other file.
  StaticFile out{full, contentTypeFor(full), "no-cache"};
  // Vite names built assets by their content hash, so they never change under one name.
  if (rel.rfind("assets/", 0) == 0) out.cacheControl = "public, max-age=31536000, immutable";
  return out;
}

namespace {
// Larger files are still served, just read from disk on each request.
constexpr std::size_t kMaxCachedBytes = 8 * 1024 * 1024;
// When the map is full it is emptied whole rather than losing one entry at a time.
constexpr std::size_t kMaxEntries = 512;

// Size and modification time, in one system call on POSIX; nothing when the file is gone.
std::optional<std::pair<std::uintmax_t, long long>> stampOf(const fs::path& file) {
#ifndef _WIN32
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  // The time is in nanoseconds, seconds * 1e9 + tv_nsec, and is only ever compared for equality.
  return std::make_pair(static_cast<std::uintmax_t>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
#else
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  auto modified = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  // The count's unit is the library's file clock. It only needs to stay the same between two
  // calls.
  return std::make_pair(size, static_cast<long long>(modified.time_since_epoch().count()));
#endif
}
}  // namespace

std::optional<StaticFileCache::Hit> StaticFileCache::get(const std::string& requestPath) {
  std::lock_guard<std::mutex> lock(mu_);
  if (auto it = entries_.find(requestPath); it != entries_.end()) {
    Entry& e = it->second;
    // A file that is gone gives nullopt, which never equals a stored stamp. The entry is dropped,
    // and the resolve below then finds nothing.
    if (stampOf(e.file.path) == e.stamp) return Hit{e.body, e.file.contentType, e.file.cacheControl};
    entries_.erase(it);
  }
  // Misses resolve and read under the lock, so concurrent misses run one after another.
  auto file = resolveStaticFile(root_, requestPath);
  if (!file) return std::nullopt;
  // The stamp is taken before reading. If the file changes in between, the size check below
  // usually fails and the body is served without being kept.
  const auto stamp = stampOf(file->path);
  std::ifstream in(file->path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  // A file that cannot be opened leaves the ifstream failed without end-of-file, so this throws
  // instead of serving an empty body.
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + pathToUtf8(file->path));
  auto body = std::make_shared<const std::string>(std::move(buf).str());
  // Kept only when what was read is what the stamp describes.
  if (stamp && stamp->first == body->size() && body->size() <= kMaxCachedBytes) {
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_.emplace(requestPath, Entry{*file, *stamp, body});
  }
  // An uncached body is returned all the same.
  return Hit{body, file->contentType, file->cacheControl};
}

}  // namespace quillora
