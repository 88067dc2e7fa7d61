/*
 * Picks the settings and data folders from environment variables in a fixed order of priority,
 * with home-relative defaults, and creates folders readable by their owner.
 */
#include "platform/paths.h"

#include "platform/native_path.h"

namespace quillora {

namespace fs = std::filesystem;

namespace {
fs::path home() {
  std::string h = envUtf8("HOME");
  // When HOME is unset, the process's current directory stands in.
  return h.empty() ? fs::current_path() : pathFromUtf8(h);
}
}  // namespace

fs::path configDir() {
  // An override is used as given, with no "quillora" folder appended.
  if (auto v = envUtf8("QUILLORA_CONFIG_DIR"); !v.empty()) return pathFromUtf8(v);
#ifdef _WIN32
  if (auto v = envUtf8("APPDATA"); !v.empty()) return pathFromUtf8(v) / "Quillora";
#endif
  if (auto v = envUtf8("XDG_CONFIG_HOME"); !v.empty()) return pathFromUtf8(v) / "quillora";
  return home() / ".config" / "quillora";
}

fs::path defaultDataDir() {
#ifdef _WIN32
  if (auto v = envUtf8("LOCALAPPDATA"); !v.empty()) return pathFromUtf8(v) / "Quillora";
#endif
  if (auto v = envUtf8("XDG_DATA_HOME"); !v.empty()) return pathFromUtf8(v) / "quillora";
  return home() / ".local" / "share" / "quillora";
}

fs::path resolveDataDir(const std::string& configured) {
  if (auto v = envUtf8("QUILLORA_DATA_DIR"); !v.empty()) return pathFromUtf8(v);
  if (!configured.empty()) return pathFromUtf8(configured);
  return defaultDataDir();
}

void ensurePrivateDir(const fs::path& dir) {
  bool existed = fs::exists(dir);
  fs::create_directories(dir);
  // Only a folder this call created is set to owner-only. An existing folder, and any parents
  // created along the way, keep their mode.
  if (!existed) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace quillora
