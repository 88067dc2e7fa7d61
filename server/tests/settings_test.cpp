/*
 * Drives the settings actions through a running test service and checks three things: what the
 * replies say, what reaches the settings file, and what a later start reads back. The API key only
 * ever comes back masked, with a flag saying whether one is set. The file holding the key is
 * readable and writable by its owner alone. A new data folder is created empty and taken up only
 * by the next ServiceApp. View choices merge field by field and survive a reread. A refused update
 * changes nothing, and a file that cannot be parsed is set aside while defaults are served.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/test_service.h"

namespace quillora {
namespace {

using test::json;
namespace fs = std::filesystem;

// Reads the whole file as text, so a test can see exactly what was written to disk.
std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Settings, DefaultsAreTheDeepSeekPreset) {
  test::TestService svc;
  auto r = svc.call("settings.get");
  ASSERT_TRUE(r.ok()) << r.raw;
  const json& d = r.data();
  EXPECT_EQ(d["apiKey"], "");
  EXPECT_EQ(d["apiKeySet"], false);
  EXPECT_EQ(d["apiBaseUrl"], "https://api.deepseek.com/v1");
  EXPECT_EQ(d["model"], "deepseek-flash");
  EXPECT_EQ(d["style"], "gentle");
  EXPECT_EQ(d["showThinking"], true);
  // The data folder defaults to root/data because TestService passes that path in its options.
  EXPECT_EQ(d["dataDir"], (svc.root() / "data").string());
}

TEST(Settings, TheKeyIsNeverReturnedAndIsStoredOwnerOnly) {
  test::TestService svc;
  const std::string key = "sk-live-0123456789abcdefSECRET";
  // The model is sent with spaces around it and the base URL with a trailing slash; the reply
  // shows both trimmed.
  auto up = svc.call("settings.update", {{"apiKey", key}, {"model", " gpt-5.2 "}, {"apiBaseUrl", "https://api.openai.com/v1/"}});
  ASSERT_TRUE(up.ok()) << up.raw;
  // The raw reply text is searched, so the key must be absent from every field, not only from
  // apiKey.
  EXPECT_EQ(up.raw.find("SECRET"), std::string::npos);
  EXPECT_EQ(up.data()["apiKeySet"], true);
  EXPECT_EQ(up.data()["model"], "gpt-5.2");
  EXPECT_EQ(up.data()["apiBaseUrl"], "https://api.openai.com/v1");

  // Saving other fields keeps the key; the masked text sent back is never taken as a key.
  auto style = svc.call("settings.update", {{"style", "praise"}, {"showThinking", false}});
  EXPECT_EQ(style.data()["apiKeySet"], true);
  EXPECT_EQ(style.data()["style"], "praise");
  EXPECT_EQ(style.data()["showThinking"], false);
  auto get = svc.call("settings.get");
  EXPECT_EQ(get.raw.find("SECRET"), std::string::npos);
  // The masked form is identical in both replies, so sending it back unchanged would be recognised
  // rather than stored as a new key.
  EXPECT_EQ(get.data()["apiKey"], up.data()["apiKey"]);

  fs::path file = svc.app().settings().file();
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits, leaving only the permission bits: 0600 means owner
  // read and write, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  // The mask applies to replies only; the file itself holds the key as given.
  EXPECT_NE(readFile(file).find(key), std::string::npos);

  // An empty key clears the stored one rather than being ignored.
  auto cleared = svc.call("settings.update", {{"apiKey", ""}});
  EXPECT_EQ(cleared.data()["apiKeySet"], false);
}

TEST(Settings, ANewDataFolderIsCheckedStoredAndUsedAtTheNextStart) {
  test::TempDir dir;
  fs::path target = dir.path() / "novels" / "data";
  {
    test::TestService svc;
    // The path arrives with two spaces on each side; the reply shows it trimmed.
    auto r = svc.call("settings.update", {{"dataDir", "  " + target.string() + "  "}});
    ASSERT_TRUE(r.ok()) << r.raw;
    EXPECT_EQ(r.data()["dataDir"], target.string());
    EXPECT_TRUE(fs::is_directory(target));
    // The check creates the folder but writes no database into it.
    EXPECT_TRUE(fs::is_empty(target)) << "nothing is moved or left behind by the check";
    // The running service keeps its folder until it restarts.
    EXPECT_TRUE(fs::exists(svc.root() / "data" / "quillora.db"));
    // The settings file is copied next to the new configDir, so the next ServiceApp reads the
    // stored dataDir.
    fs::copy_file(svc.app().settings().file(), dir.path() / "settings.json");
  }
  AppOptions o;
  o.port = 0;
  o.configDir = dir.path();
  o.webRoot = dir.path();
  // Constructing the app alone, without bind or serve, already opens the database in the stored
  // folder.
  ServiceApp next(o);
  EXPECT_EQ(next.dataDir(), target);
  EXPECT_TRUE(fs::exists(target / "quillora.db"));
}

// Language, theme and layout live in the service, so a new port (a new, empty web-view
// storage) shows the writer the same program.
TEST(Settings, ViewChoicesAreKeptAcrossRestarts) {
  test::TestService svc;
  auto before = svc.call("settings.get");
  ASSERT_TRUE(before.ok()) << before.raw;
  // Choices never made come back as null, so the client can fall back to its own defaults.
  EXPECT_EQ(before.data()["ui"], (json{{"language", nullptr}, {"theme", nullptr}, {"sidebarWidth", nullptr}, {"editorSplit", nullptr}}));

  auto r = svc.call("settings.update", {{"ui", {{"language", "en"}, {"theme", "dark"}, {"sidebarWidth", 300}, {"editorSplit", 0.62}}}});
  ASSERT_TRUE(r.ok()) << r.raw;
  // A later change of one choice leaves the others.
  ASSERT_TRUE(svc.call("settings.update", {{"ui", {{"theme", "light"}}}}).ok());

  // A fresh store over the same config folder reads the file again, so the values checked come
  // from disk and not from the running service's memory.
  SettingsStore reread(svc.app().settings().file().parent_path());
  AppSettings s = reread.get();
  EXPECT_EQ(s.language, "en");
  EXPECT_EQ(s.theme, "light");
  EXPECT_EQ(s.sidebarWidth, 300);
  EXPECT_DOUBLE_EQ(s.editorSplit, 0.62);
  EXPECT_EQ(svc.call("settings.get").data()["ui"]["language"], "en");

  // Forgetting the theme goes back to following the system.
  ASSERT_TRUE(svc.call("settings.update", {{"ui", {{"theme", ""}}}}).ok());
  // An empty string removes the stored theme and it reads back as null.
  EXPECT_TRUE(svc.call("settings.get").data()["ui"]["theme"].is_null());
}

TEST(Settings, BadViewChoicesAreRefusedAndChangeNothing) {
  test::TestService svc;
  // Each case breaks a single rule: an unknown language or theme, a width too small or not a
  // number, a split outside its range, or an array instead of an object.
  const json cases[] = {
      {{"language", "fr"}},
      {{"theme", "sepia"}},
      {{"sidebarWidth", 20}},
      {{"sidebarWidth", "wide"}},
      {{"editorSplit", 1.5}},
      {{"editorSplit", 0}},
      json::array({"zh"}),
  };
  for (const auto& ui : cases) {
    SCOPED_TRACE(ui.dump());
    // A model change rides along with each bad ui, so the check at the end shows that a refusal
    // discards the whole update.
    auto r = svc.call("settings.update", {{"ui", ui}, {"model", "changed-model"}});
    EXPECT_FALSE(r.ok()) << r.raw;
    EXPECT_EQ(r.body.value("errCode", ""), "BAD_PARAM");
  }
  auto now = svc.call("settings.get").data();
  EXPECT_EQ(now["model"], "deepseek-flash");
  EXPECT_TRUE(now["ui"]["language"].is_null());
}

TEST(Settings, AnUnreadableFileIsKeptAsideNotOverwritten) {
  test::TempDir dir;
  // The file is deliberately left unparseable.
  std::ofstream(dir.path() / "settings.json") << "{ not json";
  SettingsStore store(dir.path());
  EXPECT_EQ(store.get().model, "deepseek-flash");
  // The unparseable file is moved aside byte for byte under a .unreadable suffix, and defaults are
  // served.
  EXPECT_EQ(readFile(dir.path() / "settings.json.unreadable"), "{ not json");
}

}  // namespace
}  // namespace quillora
