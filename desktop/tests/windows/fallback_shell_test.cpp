// The whole shell when the web view cannot be had: a runtime that is missing, fails, hangs
// or rejects a registration each ends with the app opened in Edge's app mode (a fake
// msedge.exe, registered the way Edge is, records its command line), the small native
// window that says so, the reason in the log, and the service running until Quit.
#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <thread>

#include "platform/win32/fallback_window.h"
#include "shell/access_token.h"
#include "shell/browser_fallback.h"
#include "shell/child_process.h"
#include "shell/loopback_tcp.h"
#include "shell/menu_language.h"
#include "shell/navigation_policy.h"
#include "shell/readiness_probe.h"
#include "shell/service_call.h"
#include "shell/wide_text.h"
#include "shell_layout.h"

namespace quillora::win32 {
namespace {

const std::wstring kEdgeKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

// msedge.exe registered for this user while the test runs (the Wine prefix has no Edge).
class FakeEdge {
public:
    explicit FakeEdge(const fs::path& dir) : exe_(dir / L"Edge" / L"msedge.exe") {
        fs::create_directories(exe_.parent_path());
        fs::copy_file(QUILLORA_FAKE_EDGE_EXE, exe_);
        const std::wstring value = exe_.native();
        RegSetKeyValueW(HKEY_CURRENT_USER, kEdgeKey.c_str(), nullptr, REG_SZ, value.c_str(),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
    }
    ~FakeEdge() { RegDeleteTreeW(HKEY_CURRENT_USER, kEdgeKey.c_str()); }
    const fs::path& exe() const { return exe_; }

private:
    fs::path exe_;
};

struct ShellRun {
    std::unique_ptr<ChildProcess> process;
    std::shared_ptr<ServiceEventChannel> events;
    std::mutex mutex;
    std::string stderr_text;
    std::optional<int> exit_code;
    std::thread drain;

    bool seen(const std::string& text) {
        std::lock_guard lock(mutex);
        return stderr_text.find(text) != std::string::npos;
    }
    std::string text() {
        std::lock_guard lock(mutex);
        return stderr_text;
    }
    ~ShellRun() {
        if (process) process->kill();
        if (drain.joinable()) drain.join();
    }
};

void start(ShellRun& run, const fs::path& program, Environment env) {
    run.events = std::make_shared<ServiceEventChannel>();
    auto child = start_child(LaunchSettings{program, std::move(env)}, run.events);
    ASSERT_TRUE(child) << child.error();
    run.process = std::move(child.value());
    run.drain = std::thread([&run] {
        while (auto event = run.events->receive()) {
            std::lock_guard lock(run.mutex);
            if (event->kind == ServiceEvent::Kind::StderrLine) run.stderr_text += event->text + "\n";
            if (event->kind == ServiceEvent::Kind::Terminated) run.exit_code = event->exit_code;
        }
    });
}

// The fallback window of process `pid`, once it is shown (with its controls in place).
HWND wait_for_fallback_window(long pid, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        for (HWND w = FindWindowW(kFallbackWindowClass, nullptr); w != nullptr;
             w = FindWindowExW(nullptr, w, kFallbackWindowClass, nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (static_cast<long>(owner) == pid && IsWindowVisible(w)) return w;
        }
        Sleep(100);
    }
    return nullptr;
}

// The shell's test environment with the fake Edge's record kept in `dir`.
Environment edge_environment(const fs::path& dir) {
    Environment env = test_shell_environment(dir);
    env.push_back({"QUILLORA_FAKE_EDGE_LOG", path_text(dir / "edge.txt")});
    return env;
}

// What the fake Edge recorded, once it has (it runs on its own beside the shell).
std::string edge_record(const fs::path& file) {
    std::string text;
    for (int i = 0; i < 100 && (text = test::read_file(file)).empty(); ++i) Sleep(100);
    return text;
}

std::vector<std::string> child_texts(HWND window) {
    std::vector<std::string> texts;
    for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t buffer[1024] = {};
        SendMessageW(c, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
        texts.push_back(utf8_from_wide(buffer));
    }
    return texts;
}

std::optional<std::uint16_t> port_in(const std::string& text) {
    const auto at = text.find("http://127.0.0.1:");
    if (at == std::string::npos) return std::nullopt;
    return loopback_port(text.substr(at, text.find_first_of(" \n", at) - at));
}

// The key in the address the browser was given.
std::string token_in(const std::string& text) {
    const auto at = text.find("?token=");
    if (at == std::string::npos) return "";
    return text.substr(at + 7, text.find_first_of(" \n\"", at) - at - 7);
}

struct Case {
    const char* name;
    const wchar_t* runtime;  // the fake loader's mode; nullptr: no runtime at all (as Wine has)
    FallbackReason reason;
    const char* logged;
};

class FallbackShell : public ::testing::TestWithParam<Case> {};

TEST_P(FallbackShell, OpensTheAppInEdgeAndRunsUntilQuit) {
    const Case& c = GetParam();
    const fs::path dir = lay_out("fallback");
    FakeEdge edge(dir);
    if (c.runtime != nullptr) fs::copy_file(QUILLORA_FAKE_RUNTIME_DLL, dir / L"WebView2Loader.dll");
    Environment env = edge_environment(dir);
    env.insert(env.end(), {{"QUILLORA_TEST_WEBVIEW2_DEADLINE_MS", "2000"},
                           {"QUILLORA_FAKE_WEBVIEW2_MODE", c.runtime ? utf8_from_wide(c.runtime) : ""}});

    ShellRun run;
    start(run, dir / "quillora.exe", env);
    const HWND window = wait_for_fallback_window(run.process->id(), 60);
    ASSERT_NE(window, nullptr) << run.text();

    // Edge was asked for an app window on the service, with our own profile and the key of
    // this start, which never reaches a log.
    const std::string recorded = edge_record(dir / "edge.txt");
    const auto port = port_in(recorded);
    ASSERT_TRUE(port) << recorded;
    const std::string token = token_in(recorded);
    ASSERT_TRUE(is_access_token(token)) << recorded;
    const std::string url = "http://127.0.0.1:" + std::to_string(*port) + "/?token=" + token;
    EXPECT_EQ(recorded, *edge_app_command_line(edge.exe(), url, edge_app_profile(dir / "local")) + "\n");
    EXPECT_FALSE(run.seen(token)) << run.text();

    // The window says what happened, in the menu's language, and offers the download only
    // when the runtime is missing.
    const auto notice = fallback_notice(choose_menu_language(process_env()), c.reason, url, true);
    const auto texts = child_texts(window);
    EXPECT_NE(std::find(texts.begin(), texts.end(), notice.headline), texts.end()) << notice.headline;
    EXPECT_NE(std::find(texts.begin(), texts.end(), url), texts.end());
    EXPECT_EQ(GetDlgItem(window, kFallbackDownload) != nullptr, c.reason == FallbackReason::RuntimeMissing);

    // The reason is in the log; the service answers.
    const std::string log = test::read_file(dir / "local" / "quillora" / "crash.log");
    EXPECT_NE(log.find("改用浏览器"), std::string::npos) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos) << log;
    EXPECT_TRUE(probe_once(*port, std::chrono::milliseconds(2000)));

    // Open starts the browser again; Quit ends the shell and the service.
    PostMessageW(window, WM_COMMAND, kFallbackOpen, 0);
    for (int i = 0; i < 50 && test::read_file(dir / "edge.txt") == recorded; ++i) Sleep(100);
    EXPECT_EQ(test::read_file(dir / "edge.txt"), recorded + recorded);
    PostMessageW(window, WM_COMMAND, kFallbackQuit, 0);
    for (int i = 0; i < 100 && !run.exit_code; ++i) Sleep(100);
    run.drain.join();
    EXPECT_EQ(run.exit_code, 0) << run.text();
    EXPECT_FALSE(probe_once(*port, std::chrono::milliseconds(500)));
    run.process.reset();
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, FallbackShell,
    ::testing::Values(Case{"missing", nullptr, FallbackReason::RuntimeMissing, "no WebView2 runtime is registered"},
                      Case{"fails", L"", FallbackReason::WebViewFailed, "creating the environment failed"},
                      Case{"hangs", L"hang", FallbackReason::WebViewFailed, "was not ready within 2 s"},
                      Case{"rejects the navigation policy", L"reject:add_NavigationStarting", FallbackReason::WebViewFailed,
                           "registering the navigation policy failed"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) if (ch == ' ') ch = '_';
        return name;
    });

// A portable copy keeps everything beside the program, whatever the environment says.
TEST(PortableShell, KeepsItsLogProfileAndArticlesBesideItself) {
    const fs::path dir = lay_out("portable");
    FakeEdge edge(dir);
    std::ofstream(dir / "portable") << "";

    ShellRun run;
    start(run, dir / "quillora.exe", edge_environment(dir));
    const HWND window = wait_for_fallback_window(run.process->id(), 60);
    ASSERT_NE(window, nullptr) << run.text();
    const std::string recorded = edge_record(dir / "edge.txt");
    EXPECT_NE(recorded.find(path_text(dir / "data" / "quillora" / "EdgeApp")), std::string::npos) << recorded;
    EXPECT_TRUE(fs::exists(dir / "data" / "quillora" / "crash.log"));
    EXPECT_FALSE(fs::exists(dir / "local" / "quillora" / "crash.log"));

    const auto port = port_in(recorded);
    ASSERT_TRUE(port) << recorded;
    // The first write creates the database: under Wine on a busy machine that takes seconds.
    const auto created = call_service_action(*port, token_in(recorded), "documents.create",
                                             {{"title", "绿色版"}, {"description", ""}, {"templateId", "novel"}},
                                             std::chrono::minutes(1));
    EXPECT_TRUE(created) << created.error();
    EXPECT_TRUE(fs::exists(dir / "data" / "Quillora" / "quillora.db"));

    PostMessageW(window, WM_CLOSE, 0, 0);  // closing the window is quitting
    for (int i = 0; i < 100 && !run.exit_code; ++i) Sleep(100);
    run.drain.join();
    EXPECT_EQ(run.exit_code, 0) << run.text();
    run.process.reset();
    fs::remove_all(dir);
}

// A second start on the same data is the writer looking for the app: the open app's window
// comes back from the taskbar and the second copy ends without a message.
TEST(SecondStart, BringsTheOpenAppForwardAndEndsQuietly) {
    const fs::path dir = lay_out("second-start");
    FakeEdge edge(dir);
    const Environment env = edge_environment(dir);

    ShellRun first;
    start(first, dir / "quillora.exe", env);
    const HWND window = wait_for_fallback_window(first.process->id(), 60);
    ASSERT_NE(window, nullptr) << first.text();
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));

    ShellRun second;
    start(second, dir / "quillora.exe", env);
    for (int i = 0; i < 600 && !second.exit_code; ++i) Sleep(100);
    second.drain.join();
    EXPECT_EQ(second.exit_code, 0) << second.text();
    EXPECT_TRUE(second.seen("its window was brought forward")) << second.text();
    EXPECT_FALSE(second.seen("(dialog)")) << second.text();
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));
    second.process.reset();

    PostMessageW(window, WM_COMMAND, kFallbackQuit, 0);
    for (int i = 0; i < 100 && !first.exit_code; ++i) Sleep(100);
    first.drain.join();
    EXPECT_EQ(first.exit_code, 0) << first.text();
    first.process.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quillora::win32
