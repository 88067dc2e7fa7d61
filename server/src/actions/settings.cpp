/*
 * Serves the settings.get and settings.update actions. Both reply with the same shape: the stored
 * settings with the API key masked, and empty view choices reported as null. An update first
 * checks every given field into an optional, where an absent field leaves the stored value alone.
 * The data folder is checked last, because checking it creates the folder. The fields are then
 * written in a single store update, and the reply is read back from the store.
 */
#include <filesystem>
#include <fstream>

#include "actions/action_error.h"
#include "actions/registry.h"
#include "platform/native_path.h"
#include "platform/settings_store.h"
#include "text/utf8.h"
#include "util/ids.h"

namespace quillora {

namespace fs = std::filesystem;

namespace {

// Returns an empty string when the input is all whitespace; otherwise it cuts from the first to
// the last non-whitespace character, e.g. "  a b \n" gives "a b".
std::string trim(std::string s) {
  const char* ws = " \t\r\n";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

json uiReply(const AppSettings& s) {
  // An unset choice is sent as null rather than as an empty string or zero, so a width or split of
  // 0 also reads as unset.
  auto orNull = [](auto v, bool set) { return set ? json(v) : json(nullptr); };
  return {{"language", orNull(s.language, !s.language.empty())},
          {"theme", orNull(s.theme, !s.theme.empty())},
          {"sidebarWidth", orNull(s.sidebarWidth, s.sidebarWidth > 0)},
          {"editorSplit", orNull(s.editorSplit, s.editorSplit > 0)}};
}

// The writer's view choices, {language?, theme?, sidebarWidth?, editorSplit?}; each one given
// is checked, and an empty text forgets the choice.
struct UiChange {
  // nullopt means the field was not sent and keeps the stored value; an empty language or theme is
  // a real change that clears the choice.
  std::optional<std::string> language, theme;
  std::optional<long long> sidebarWidth;
  std::optional<double> editorSplit;
};

UiChange readUiChange(const json& raw) {
  UiChange u;
  // When the request has no "ui", the caller passes a null json, which yields a change with every
  // field unset.
  if (raw.is_null()) return u;
  if (!raw.is_object()) throw errors::wrongType("ui", "对象", "an object");
  Params p(raw);
  u.language = p.optStr("language");
  // The empty string passes this test on purpose, so it clears the stored language rather than
  // being refused.
  if (u.language && !u.language->empty() && *u.language != "zh" && *u.language != "en")
    throw errors::invalidParam("ui.language", {"应为 zh 或 en", "must be zh or en"});
  u.theme = p.optStr("theme");
  if (u.theme && !u.theme->empty() && *u.theme != "light" && *u.theme != "dark")
    throw errors::invalidParam("ui.theme", {"应为 light 或 dark", "must be light or dark"});
  if (p.has("sidebarWidth")) {
    const json& w = raw["sidebarWidth"];
    if (!w.is_number()) throw errors::wrongType("ui.sidebarWidth", "数字", "a number");
    double v = w.get<double>();
    // Written as a negated range test, so any value that fails both comparisons is refused too.
    if (!(v >= kSidebarWidthMin && v <= kSidebarWidthMax))
      throw errors::invalidParam("ui.sidebarWidth", {"应在 160 到 480 之间", "must be between 160 and 480"});
    // Rounds to the nearest whole number with halves going up: 240.5 becomes 241 and 240.4 becomes
    // 240.
    u.sidebarWidth = static_cast<long long>(v + 0.5);
  }
  if (p.has("editorSplit")) {
    const json& f = raw["editorSplit"];
    if (!f.is_number()) throw errors::wrongType("ui.editorSplit", "数字", "a number");
    double v = f.get<double>();
    if (!(v >= kEditorSplitMin && v <= kEditorSplitMax))
      throw errors::invalidParam("ui.editorSplit", {"应在 0.05 到 0.95 之间", "must be between 0.05 and 0.95"});
    // Unlike the width, the split is kept as a fraction and is not rounded.
    u.editorSplit = v;
  }
  return u;
}

json settingsReply(const SettingsStore& store) {
  AppSettings s = store.get();
  // Only a masked key leaves the server; apiKeySet tells the client whether any key is stored at
  // all.
  return {{"apiKey", maskApiKey(s.apiKey)},
          {"apiKeySet", !s.apiKey.empty()},
          {"apiBaseUrl", s.apiBaseUrl},
          {"model", s.model},
          {"style", s.style},
          {"showThinking", s.showThinking},
          {"dataDir", s.dataDir.empty() ? store.activeDataDir() : s.dataDir},
          {"contextBudget", s.contextBudget},
          {"firstByteSeconds", s.firstByteSeconds},
          {"silenceSeconds", s.silenceSeconds},
          {"ui", uiReply(s)}};
}

// The folder must be usable before it is stored: the service would otherwise fail at its next
// start with nothing the user could see.
std::string validateDataDir(const std::string& raw) {
  // Trimming comes before the empty test, so input made only of whitespace is refused as empty.
  std::string dir = trim(raw);
  if (dir.empty()) throw ActionError("BAD_PARAM", {"请输入目录路径", "Please enter a directory path"});
  fs::path p = pathFromUtf8(dir);
  if (!p.is_absolute())
    throw ActionError("BAD_PARAM", {"请填写完整的绝对路径，例如 /home/me/writing", "Please enter a full absolute path, for example /home/me/writing"});
  std::error_code ec;
  // The error_code overloads report failure through ec instead of throwing. The is_directory test
  // also catches a path that already exists as a plain file.
  fs::create_directories(p, ec);
  if (ec || !fs::is_directory(p))
    throw ActionError("BAD_PARAM", {"无法创建该目录，请检查路径和权限：" + dir, "Cannot create this folder; check the path and permissions: " + dir});
  // The probe name carries a fresh id, so it cannot overwrite a file that is already in the
  // folder.
  fs::path probe = p / (".quillora-write-test-" + newId());
  {
    // The stream lives in its own block, so the file is closed before it is removed.
    std::ofstream out(probe);
    out << "ok";
    // The stream is false when either opening or writing failed; both cases count as a folder that
    // cannot be written.
    if (!out) {
      fs::remove(probe, ec);
      throw ActionError("BAD_PARAM", {"该目录不可写，请换一个目录：" + dir, "This folder is not writable; please choose another: " + dir});
    }
  }
  fs::remove(probe, ec);
  return pathToUtf8(fs::weakly_canonical(p, ec));
}

std::string validateBaseUrl(const std::string& raw) {
  std::string url = trim(raw);
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (url.empty()) return url;
  // rfind with position 0 acts as a prefix test.
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
    throw ActionError("BAD_PARAM", {"接口地址须以 http:// 或 https:// 开头", "The base address must start with http:// or https://"});
  if (url.size() > 2000 || url.find_first_of(" \t\r\n") != std::string::npos)
    throw ActionError("BAD_PARAM", {"接口地址无效", "The base address is not valid"});
  return url;
}

}  // namespace

void registerSettingsActions(ActionRegistry& r) {
  // Takes no parameters and returns the same shape that settings.update returns.
  r.add("settings.get", [](ActionContext& ctx, const Params&) { return settingsReply(ctx.settings); });

  r.add("settings.update", [](ActionContext& ctx, const Params& p) {
    // Validate everything first so a bad field changes nothing.
    std::optional<std::string> apiKey = p.optStr("apiKey");
    // The key is trimmed before it is checked. An empty key passes and replaces the stored one, so
    // apiKeySet then becomes false.
    if (apiKey) {
      *apiKey = trim(*apiKey);
      if (apiKey->size() > 1000 || apiKey->find_first_of("\r\n") != std::string::npos)
        throw ActionError("BAD_PARAM", {"API 密钥格式无效", "The API key is not valid"});
    }
    std::optional<std::string> baseUrl;
    if (auto v = p.optStr("apiBaseUrl")) baseUrl = validateBaseUrl(*v);
    std::optional<std::string> model;
    if (auto v = p.optStr("model")) {
      model = trim(*v);
      // The length is counted in UTF-16 units, so a character outside the Basic Multilingual Plane
      // counts as two.
      if (utf8::utf16Length(*model) > 200) throw errors::tooLong("model", 200);
    }
    std::optional<std::string> style = p.optStr("style");
    // Unlike the language and theme, an empty style is refused.
    if (style && *style != "gentle" && *style != "strict" && *style != "praise")
      throw errors::invalidParam("style", {"应为 gentle、strict 或 praise", "must be gentle, strict or praise"});
    std::optional<bool> showThinking = p.optBool("showThinking");
    // Yields nullopt when the field is absent. A given value must lie within [b.min, b.max], both
    // ends included, and the error message states both bounds.
    auto bounded = [&](const char* name, SettingBounds b) {
      std::optional<long long> v = p.optPositiveInt(name);
      if (v && (*v < b.min || *v > b.max)) {
        const std::string range = std::to_string(b.min) + " 到 " + std::to_string(b.max);
        throw errors::invalidParam(name, {"应在 " + range + " 之间", "must be between " + std::to_string(b.min) + " and " + std::to_string(b.max)});
      }
      return v;
    };
    std::optional<long long> budget = bounded("contextBudget", kContextBudgetBounds);
    std::optional<long long> firstByte = bounded("firstByteSeconds", kProviderWaitBounds);
    std::optional<long long> silence = bounded("silenceSeconds", kProviderWaitBounds);
    UiChange ui = readUiChange(p.has("ui") ? p.raw()["ui"] : json());
    // Last, since checking the folder creates it: nothing else may fail after that.
    std::optional<std::string> dataDir;
    // Every check that can fail has already run by this point, so a rejected field never leaves a
    // newly created folder behind.
    if (p.has("dataDir")) dataDir = validateDataDir(p.str("dataDir"));

    // Any std::exception thrown while saving is reported as IO_ERROR. All input was validated
    // above, so a failure here comes from the update itself.
    try {
      ctx.settings.update([&](AppSettings& s) {
        if (apiKey) s.apiKey = *apiKey;
        if (baseUrl) s.apiBaseUrl = *baseUrl;
        if (model) s.model = *model;
        if (style) s.style = *style;
        if (showThinking) s.showThinking = *showThinking;
        if (dataDir) s.dataDir = *dataDir;
        if (budget) s.contextBudget = *budget;
        if (firstByte) s.firstByteSeconds = *firstByte;
        if (silence) s.silenceSeconds = *silence;
        if (ui.language) s.language = *ui.language;
        if (ui.theme) s.theme = *ui.theme;
        if (ui.sidebarWidth) s.sidebarWidth = *ui.sidebarWidth;
        if (ui.editorSplit) s.editorSplit = *ui.editorSplit;
      });
    } catch (const std::exception&) {
      throw ActionError("IO_ERROR", {"无法保存设置文件，请检查配置目录的磁盘空间和权限",
                                     "Cannot save the settings file; check disk space and permissions of the config folder"});
    }
    // The reply is read again from the store rather than built from the request.
    return settingsReply(ctx.settings);
  });
}

}  // namespace quillora
