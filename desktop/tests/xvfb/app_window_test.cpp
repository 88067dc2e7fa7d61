// The real shell under a private Xvfb: window, menu shortcuts, bridge, failure report and
// the service's lifetime.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "app_under_test.h"
#include "app_window_fixture.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kLoadedTitle =
    "msg=refused:命令不被允许：dialog.message file=refused:不允许打开此地址：file:///etc/passwd "
    "set=ok";

// The value of `name=` on its line of the fake service's record.
std::string recorded(const std::string& record, const std::string& name) {
    const auto at = record.find(name + "=");
    if (at == std::string::npos) return "";
    const auto start = at + name.size() + 1;
    return record.substr(start, record.find('\n', start) - start);
}

TEST_F(AppWindowTest, WindowAppearsOnlyAfterTheServiceAnswers) {
    AppUnderTest app(QUILLORA_SHELL_PATH, FAKE_SERVICE_PATH, BRIDGE_PAGE_PATH);
    const fs::path listening = app.dir() / "listening";
    const fs::path record = app.dir() / "record";
    const pid_t pid = app.start(x_.display_name(), {{"FAKE_SERVICE_DELAY_MS", "1500"},
                                                    {"FAKE_SERVICE_LISTENING", listening.string()},
                                                    {"FAKE_SERVICE_RECORD", record.string()}});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(x_.windows_of(pid).empty()) << "a window before the service listens";
    auto window = main_window(pid);
    ASSERT_TRUE(window) << app.stderr_text();
    EXPECT_TRUE(fs::exists(listening));
    EXPECT_NE(app.stderr_text().find("[quillora] service ready after"), std::string::npos);

    // The service and the page got the same fresh key, and the shell wrote it nowhere.
    ASSERT_TRUE(wait_until([&] { return read_text(record).find("request /key-check") != std::string::npos; }, 15s))
        << read_text(record);
    const std::string token = recorded(read_text(record), "QUILLORA_ACCESS_TOKEN");
    EXPECT_EQ(token.size(), 64u) << token;
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_EQ(recorded(read_text(record), "request /key-check token"), token);
    EXPECT_EQ(app.stderr_text().find(token), std::string::npos) << app.stderr_text();
}

TEST_F(AppWindowTest, MenuShortcutsBridgeCallsAndCloseEndTheService) {
    AppUnderTest app(QUILLORA_SHELL_PATH, SERVICE_PATH, BRIDGE_PAGE_PATH);
    const pid_t pid = app.start(x_.display_name());
    ASSERT_GT(pid, 0);
    auto window = main_window(pid);
    ASSERT_TRUE(window) << app.stderr_text();
    EXPECT_EQ(app.service_processes().size(), 1u);

    // The page reports through window.setTitle: a refused message dialog, a refused file:
    // URL and the allowed title call itself.
    ASSERT_TRUE(title_becomes(*window, "s=0 h=0 " + kLoadedTitle))
        << x_.title(*window) << "\n" << app.stderr_text();

    ASSERT_TRUE(x_.press(*window, "ctrl+comma"));
    EXPECT_TRUE(title_becomes(*window, "s=1 h=0 " + kLoadedTitle, 5s)) << x_.title(*window);
    ASSERT_TRUE(x_.press(*window, "ctrl+shift+h"));
    EXPECT_TRUE(title_becomes(*window, "s=1 h=1 " + kLoadedTitle, 5s)) << x_.title(*window);
    // Exactly one event each: nothing more arrives later.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(x_.title(*window), "s=1 h=1 " + kLoadedTitle);

    x_.close(*window);
    EXPECT_EQ(app.wait_exit(10s), 0);
    EXPECT_TRUE(wait_until([&] { return app.service_processes().empty(); }, 3s));
}

TEST_F(AppWindowTest, KilledShellLeavesNoService) {
    AppUnderTest app(QUILLORA_SHELL_PATH, SERVICE_PATH, BRIDGE_PAGE_PATH);
    const pid_t pid = app.start(x_.display_name());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(main_window(pid)) << app.stderr_text();
    ASSERT_EQ(app.service_processes().size(), 1u);
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(app.wait_exit(5s));
    EXPECT_TRUE(wait_until([&] { return app.service_processes().empty(); }, 3s));
}

TEST_F(AppWindowTest, ServiceThatNeverAnswersEndsInTheFailureReport) {
    AppUnderTest app(QUILLORA_SHELL_PATH, FAKE_SERVICE_PATH, BRIDGE_PAGE_PATH);
    const pid_t pid = app.start(x_.display_name(), {{"FAKE_SERVICE_MODE", "silent"}});
    ASSERT_GT(pid, 0);

    // 150 attempts 100 ms apart: the report comes after about 15 s, and it is the only
    // window the shell ever shows.
    std::optional<Window> dialog;
    ASSERT_TRUE(wait_until(
        [&] {
            auto windows = x_.windows_of(pid);
            if (!windows.empty()) dialog = windows.front();
            return dialog.has_value();
        },
        40s));
    EXPECT_EQ(x_.title(*dialog), "澄墨轩 启动失败");
    EXPECT_EQ(x_.windows_of(pid).size(), 1u);

    std::ifstream log(app.dir() / "local" / "quillora" / "crash.log");
    std::stringstream entry;
    entry << log.rdbuf();
    EXPECT_TRUE(entry.str().starts_with(
        "\n===== 澄墨轩 启动失败 =====\n[启动失败] 程序启动失败，原因：error encountered during "
        "setup hook: 内置服务组件未在 15 秒内就绪（端口 "))
        << entry.str();

    ASSERT_TRUE(x_.press(*dialog, "Return"));
    EXPECT_EQ(app.wait_exit(10s), 1);
    EXPECT_TRUE(wait_until([&] { return app.service_processes().empty(); }, 3s));
}

TEST_F(AppWindowTest, ServiceThatExitsEndsInTheFailureReportAtOnce) {
    AppUnderTest app(QUILLORA_SHELL_PATH, FAKE_SERVICE_PATH, BRIDGE_PAGE_PATH);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = app.start(x_.display_name(), {{"FAKE_SERVICE_MODE", "exit3"}});
    ASSERT_GT(pid, 0);
    std::optional<Window> dialog;
    ASSERT_TRUE(wait_until(
        [&] {
            auto windows = x_.windows_of(pid);
            if (!windows.empty()) dialog = windows.front();
            return dialog.has_value();
        },
        10s));
    // Not the 15 s of a service that never answers: its end is noticed at once.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << app.stderr_text();
    EXPECT_EQ(x_.title(*dialog), "澄墨轩 启动失败");

    std::ifstream log(app.dir() / "local" / "quillora" / "crash.log");
    std::stringstream entry;
    entry << log.rdbuf();
    EXPECT_NE(entry.str().find("内置服务组件在就绪前已退出（端口 "), std::string::npos) << entry.str();
    EXPECT_NE(entry.str().find("exit code 3, signal none）。\n最后的输出：\nfake service: cannot go on\n"
                               "fake service: exiting with 3\n"),
              std::string::npos)
        << entry.str();
    // A session manager's SIGTERM ends the program even while the box waits for its OK.
    ::kill(pid, SIGTERM);
    EXPECT_EQ(app.wait_exit(10s), 1) << app.stderr_text();
}

}  // namespace
}  // namespace quillora::testing
