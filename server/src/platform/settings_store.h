#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace quillora {

struct AppSettings {
  std::string apiKey;
  std::string apiBaseUrl = "https://api.deepseek.com/v1";
  std::string model = "deepseek-flash";
  std::string style = "gentle";
  bool showThinking = true;
  std::string dataDir;          // chosen folder; empty means the default
  long long contextBudget = 60000;  // characters of stored text sent with a review
  long long firstByteSeconds = 90;  // longest wait for the provider's first byte
  long long silenceSeconds = 90;    // longest silence once the answer has begun
  // What the writer sees, kept here rather than only in the web view, whose storage belongs
  // to the service's port and starts empty when the port changes. Empty or 0: not chosen.
  std::string language;    // "zh" or "en"
  std::string theme;       // "light" or "dark"; empty follows the system
  long long sidebarWidth = 0;  // pixels
  double editorSplit = 0;      // share of the editor row given to the writing area
};

constexpr long long kSidebarWidthMin = 160, kSidebarWidthMax = 480;
constexpr double kEditorSplitMin = 0.05, kEditorSplitMax = 0.95;

// Bounds of the numbers above, checked when they are set and applied when they are read.
struct SettingBounds {
  long long min, max;
  long long clamp(long long v) const { return v < min ? min : v > max ? max : v; }
};
constexpr SettingBounds kContextBudgetBounds{2000, 2000000};
constexpr SettingBounds kProviderWaitBounds{10, 600};

// The settings file (settings.json in the config folder). It holds the AI key, so it is
// written owner-only and replaced atomically: a crash mid-write leaves the old file whole.
class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path configDir);

  AppSettings get() const;
  // Applies `change` to a copy, writes it, and only then makes it current.
  AppSettings update(const std::function<void(AppSettings&)>& change);

  // The data folder this process actually uses (the settings may name another for next start).
  void setActiveDataDir(std::string dir) { activeDataDir_ = std::move(dir); }
  const std::string& activeDataDir() const { return activeDataDir_; }

  const std::filesystem::path& file() const { return file_; }

 private:
  void write(const AppSettings& s) const;

  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::string activeDataDir_;
  mutable std::mutex mu_;
  AppSettings current_;
};

// The key as it may be shown: a few characters at both ends, never the whole key.
std::string maskApiKey(const std::string& key);

}  // namespace quillora
