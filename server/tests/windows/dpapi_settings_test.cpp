// The AI key at rest on Windows: the settings file holds it DPAPI-protected, never in clear.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/settings_store.h"
#include "platform/win/dpapi_secret.h"
#include "support/test_service.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::json;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DpapiSettings, TheFileHoldsOnlyTheProtectedKeyWhichReadsBack) {
  test::TestService svc;
  const std::string key = "sk-live-0123456789abcdefSECRET";
  ASSERT_TRUE(svc.call("settings.update", {{"apiKey", key}}).ok());
  // A second save replaces the file that is now there.
  auto again = svc.call("settings.update", {{"style", "strict"}});
  ASSERT_TRUE(again.ok()) << again.raw;
  EXPECT_EQ(again.data()["apiKeySet"], true);

  const fs::path file = svc.app().settings().file();
  const std::string text = readFile(file);
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  const json stored = json::parse(text);
  EXPECT_FALSE(stored.contains("apiKey"));
  ASSERT_TRUE(stored["apiKeyProtected"].is_string());
  EXPECT_EQ(win::unprotectSecret(stored["apiKeyProtected"]), key);

  // A fresh start over the same folder has the key again.
  SettingsStore reread(file.parent_path());
  EXPECT_EQ(reread.get().apiKey, key);
  EXPECT_EQ(reread.get().style, "strict");
}

TEST(DpapiSettings, AKeyThatDoesNotUnprotectCountsAsUnset) {
  test::TempDir dir;
  std::ofstream(dir.path() / "settings.json") << R"({"apiKeyProtected": "bm90IGEgRFBBUEkgYmxvYg==", "model": "m"})";
  SettingsStore store(dir.path());
  EXPECT_EQ(store.get().apiKey, "");
  EXPECT_EQ(store.get().model, "m");
  EXPECT_FALSE(win::unprotectSecret("%%% not base64").has_value());
  EXPECT_EQ(win::protectSecret(""), "");
}

}  // namespace
}  // namespace quillora
