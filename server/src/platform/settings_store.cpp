/*
 * Keeps the app's settings in memory and in settings.json. The constructor reads the file once,
 * checking every field by type and range. get returns a copy under the mutex. update changes a
 * copy, writes it to a temporary file moved into place with durableRename, and only then replaces
 * current_. On Windows the key is stored DPAPI-protected under apiKeyProtected; elsewhere it is
 * stored in clear text in a 0600 file.
 */
#include "platform/settings_store.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#else
#include "platform/win/dpapi_secret.h"
#endif

#include "platform/durable_rename.h"
#include "platform/native_path.h"
#include "platform/paths.h"

namespace quillora {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

AppSettings fromJson(const json& j) {
  AppSettings s;
  auto str = [&](const char* k, std::string& out) {
    // A missing field, or one of the wrong type, keeps its default.
    if (j.contains(k) && j[k].is_string()) out = j[k].get<std::string>();
  };
  str("apiKey", s.apiKey);
#ifdef _WIN32
  // The file holds the DPAPI-protected key; a clear one (older file) is protected on the next save.
  if (j.contains("apiKeyProtected") && j["apiKeyProtected"].is_string()) {
    // A protected key that decodes replaces any clear apiKey. If it fails, whatever the clear
    // field held stays.
    if (auto key = win::unprotectSecret(j["apiKeyProtected"].get<std::string>())) {
      s.apiKey = *key;
    } else {
      std::cerr << "[quillora-server] the stored API key cannot be unprotected for this user; enter it again in the settings\n";
    }
  }
#endif
  str("apiBaseUrl", s.apiBaseUrl);
  str("model", s.model);
  str("style", s.style);
  str("dataDir", s.dataDir);
  if (j.contains("showThinking") && j["showThinking"].is_boolean()) s.showThinking = j["showThinking"].get<bool>();
  // A hand-edited file may hold anything: out-of-range numbers are brought back within bounds.
  auto number = [&](const char* k, long long& out, SettingBounds b) {
    // Only integers count, so 90.5 keeps the default. Clamping turns a contextBudget of 500 into
    // 2000 and a firstByteSeconds of 1000 into 600.
    if (j.contains(k) && j[k].is_number_integer()) out = b.clamp(j[k].get<long long>());
  };
  number("contextBudget", s.contextBudget, kContextBudgetBounds);
  number("firstByteSeconds", s.firstByteSeconds, kProviderWaitBounds);
  number("silenceSeconds", s.silenceSeconds, kProviderWaitBounds);
  // An unknown style falls back to "gentle". An unknown language or theme becomes empty, meaning
  // not chosen.
  if (s.style != "gentle" && s.style != "strict" && s.style != "praise") s.style = "gentle";
  str("language", s.language);
  if (s.language != "zh" && s.language != "en") s.language.clear();
  str("theme", s.theme);
  if (s.theme != "light" && s.theme != "dark") s.theme.clear();
  if (j.contains("sidebarWidth") && j["sidebarWidth"].is_number_integer()) {
    long long w = j["sidebarWidth"].get<long long>();
    // Out-of-range widths are dropped, leaving 0, rather than clamped like the numbers above.
    if (w >= kSidebarWidthMin && w <= kSidebarWidthMax) s.sidebarWidth = w;
  }
  if (j.contains("editorSplit") && j["editorSplit"].is_number()) {
    // is_number also accepts integers, so 1 is read as 1.0 and, being out of range, is dropped.
    double f = j["editorSplit"].get<double>();
    if (f >= kEditorSplitMin && f <= kEditorSplitMax) s.editorSplit = f;
  }
  return s;
}

json toJson(const AppSettings& s) {
  json j = {{"apiKey", s.apiKey},         {"apiBaseUrl", s.apiBaseUrl}, {"model", s.model},
            {"style", s.style},           {"showThinking", s.showThinking}, {"dataDir", s.dataDir},
            {"contextBudget", s.contextBudget}, {"firstByteSeconds", s.firstByteSeconds},
            {"silenceSeconds", s.silenceSeconds}, {"language", s.language}, {"theme", s.theme},
            {"sidebarWidth", s.sidebarWidth}, {"editorSplit", s.editorSplit}};
#ifdef _WIN32
  j.erase("apiKey");
  // protectSecret throws on failure, so update fails before anything is written.
  j["apiKeyProtected"] = win::protectSecret(s.apiKey);
#endif
  return j;
}

void writePrivateFile(const fs::path& path, const std::string& text) {
#ifndef _WIN32
  // Mode 0600 applies when the file is created.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + pathToUtf8(path));
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // write may store less than asked, so the loop continues from where it stopped.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      ::close(fd);
      throw std::runtime_error("cannot write " + pathToUtf8(path));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // close is checked as well, since it can report a write that failed.
  if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error("cannot write " + pathToUtf8(path));
#else
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.flush();
  if (!out) throw std::runtime_error("cannot write " + pathToUtf8(path));
#endif
}

}  // namespace

SettingsStore::SettingsStore(fs::path configDir) : dir_(std::move(configDir)), file_(dir_ / "settings.json") {
  std::ifstream in(file_, std::ios::binary);
  // A missing or unopenable file leaves every default in place.
  if (!in) return;  // first start: defaults
  std::stringstream buf;
  buf << in.rdbuf();
  // Parsing does not throw. Bad JSON comes back as a discarded value.
  json j = json::parse(buf.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    // Keep the unreadable file for the user instead of overwriting it on the next save.
    std::error_code ec;
    // A failed rename is ignored.
    fs::rename(file_, dir_ / "settings.json.unreadable", ec);
    std::cerr << "[quillora-server] settings file was unreadable; kept as settings.json.unreadable, using defaults\n";
    return;
  }
  current_ = fromJson(j);
}

AppSettings SettingsStore::get() const {
  std::lock_guard<std::mutex> lock(mu_);
  return current_;
}

AppSettings SettingsStore::update(const std::function<void(AppSettings&)>& change) {
  std::lock_guard<std::mutex> lock(mu_);
  AppSettings next = current_;
  // If change or write throws, current_ keeps its old value.
  change(next);
  // Writing under the lock keeps two updates from sharing the temporary file.
  write(next);
  current_ = next;
  return current_;
}

void SettingsStore::write(const AppSettings& s) const {
  ensurePrivateDir(dir_);
  fs::path tmp = file_;
  tmp += ".tmp";
  writePrivateFile(tmp, toJson(s).dump(2));
  durableRename(tmp, file_);
}

std::string maskApiKey(const std::string& key) {
  if (key.empty()) return "";
  // For example, the 16-character key "sk-abcdef1234567" shows as "sk-****4567". A key shorter
  // than 12 shows only "****", so at most 7 characters of at least 12 are ever visible.
  if (key.size() < 12) return "****";
  return key.substr(0, 3) + "****" + key.substr(key.size() - 4);
}

}  // namespace quillora
