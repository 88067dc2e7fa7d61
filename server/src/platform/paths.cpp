#include "platform/paths.h"

#include <cstdlib>

namespace quillora {

namespace fs = std::filesystem;

namespace {
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path home() {
  std::string h = env("HOME");
  return h.empty() ? fs::current_path() : fs::path(h);
}
}  // namespace

fs::path configDir() {
  if (auto v = env("QUILLORA_CONFIG_DIR"); !v.empty()) return v;
#ifdef _WIN32
  if (auto v = env("APPDATA"); !v.empty()) return fs::path(v) / "Quillora";
#endif
  if (auto v = env("XDG_CONFIG_HOME"); !v.empty()) return fs::path(v) / "quillora";
  return home() / ".config" / "quillora";
}

fs::path defaultDataDir() {
#ifdef _WIN32
  if (auto v = env("LOCALAPPDATA"); !v.empty()) return fs::path(v) / "Quillora";
#endif
  if (auto v = env("XDG_DATA_HOME"); !v.empty()) return fs::path(v) / "quillora";
  return home() / ".local" / "share" / "quillora";
}

fs::path resolveDataDir(const std::string& configured) {
  if (auto v = env("QUILLORA_DATA_DIR"); !v.empty()) return v;
  if (!configured.empty()) return configured;
  return defaultDataDir();
}

void ensurePrivateDir(const fs::path& dir) {
  bool existed = fs::exists(dir);
  fs::create_directories(dir);
  if (!existed) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace quillora
