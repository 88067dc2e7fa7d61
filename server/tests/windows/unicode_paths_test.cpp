// Folders named in Chinese or with an emoji, as in a user profile "C:\Users\张三": the
// service must find its web root, make its data folder and open its database there.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <thread>
#include <variant>

#include "app/launch_environment.h"
#include "platform/native_path.h"
#include "support/test_service.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the test's lifetime, as UTF-16 the way the shell does.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedEnv() { SetEnvironmentVariableW(name_, nullptr); }

 private:
  const wchar_t* name_;
};

test::Reply post(int port, const std::string& action, const json& params) {
  test::HttpClient cli(port);
  return test::toReply(cli.post("/api/" + action, {}, params.dump(), "application/json"));
}

class UnicodeFolders : public ::testing::TestWithParam<const char*> {};

TEST_P(UnicodeFolders, ServiceServesPagesAndKeepsItsDatabaseThere) {
  test::TempDir tmp;
  const fs::path base = tmp.path() / pathFromUtf8(GetParam());
  fs::create_directories(base / "web");
  std::ofstream(base / "web" / "index.html") << "<!doctype html><title>澄墨轩</title>";
  ScopedEnv webRoot(L"QUILLORA_WEB_ROOT", (base / "web").native());
  ScopedEnv config(L"QUILLORA_CONFIG_DIR", (base / "config").native());
  ScopedEnv data(L"QUILLORA_DATA_DIR", (base / "data").native());
  ScopedEnv port(L"PORT", L"8420");

  auto read = optionsFromEnvironment();
  ASSERT_TRUE(std::holds_alternative<AppOptions>(read)) << std::get<std::string>(read);
  AppOptions options = std::get<AppOptions>(read);
  EXPECT_EQ(options.webRoot, base / "web");
  options.port = 0;
  {
    ServiceApp app(options);
    const int bound = app.bind();
    ASSERT_GT(bound, 0);
    std::thread serving([&] { app.serve(); });

    test::HttpClient cli(bound);
    auto page = cli.get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("澄墨轩"), std::string::npos);

    auto created = post(bound, "documents.create", {{"title", "张三的小说"}, {"description", ""}, {"templateId", "novel"}});
    EXPECT_TRUE(created.ok()) << created.raw;

    // The folder the user sees in the settings is the one on disk, spelt the same.
    auto settings = post(bound, "settings.get", json::object());
    ASSERT_TRUE(settings.ok()) << settings.raw;
    EXPECT_EQ(settings.data().at("dataDir").get<std::string>(), pathToUtf8(base / "data"));

    // A second app on the same folder would miss this one's writes in the replies it keeps.
    EXPECT_THROW(ServiceApp second(options), DataFolderInUse);

    app.stop();
    serving.join();
  }
  EXPECT_TRUE(fs::is_regular_file(base / "data" / "quillora.db"));
}

INSTANTIATE_TEST_SUITE_P(Names, UnicodeFolders, ::testing::Values("张三的小说", "写作 📚 笔记"));

TEST(UnicodeFolders, DataFolderChosenInTheSettingsIsMadeWithExactlyThatName) {
  test::TestService service;
  const std::string wanted = pathToUtf8(service.root() / pathFromUtf8("张三的数据"));
  auto reply = service.call("settings.update", {{"dataDir", wanted}});
  ASSERT_TRUE(reply.ok()) << reply.raw;
  EXPECT_EQ(reply.data().at("dataDir").get<std::string>(), wanted);

  // Listed by the system in UTF-16: exactly one new folder, named as asked.
  std::vector<std::wstring> made;
  for (const auto& entry : fs::directory_iterator(service.root()))
    if (entry.path().filename() != L"web" && entry.path().filename() != L"config" &&
        entry.path().filename() != L"data")
      made.push_back(entry.path().filename().native());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], L"\u5f20\u4e09\u7684\u6570\u636e");
}

TEST(UnicodeFolders, ReadsTheEnvironmentAsUtf16) {
  ScopedEnv value(L"QUILLORA_TEST_TEXT", L"C:\\Users\\\u5f20\u4e09\\\U0001F4DA");
  EXPECT_EQ(envUtf8("QUILLORA_TEST_TEXT"), "C:\\Users\\张三\\📚");
  EXPECT_EQ(envUtf8("QUILLORA_TEST_UNSET_NAME"), "");
}

}  // namespace
}  // namespace quillora
