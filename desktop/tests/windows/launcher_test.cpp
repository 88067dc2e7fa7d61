// The launcher and the whole shell on Windows, with the real programs of this build.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "shell/child_process.h"
#include "shell/install_layout.h"
#include "shell/launch_settings.h"
#include "shell/loopback_tcp.h"
#include "shell/menu_language.h"
#include "shell/readiness_probe.h"
#include "shell/service_call.h"
#include "shell/service_launcher.h"
#include "shell_layout.h"
#include "test_dirs.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

using test::read_file;

struct Finished {
    std::optional<int> exit_code;
    std::string stderr_text;
};

// Collects a child's events until its channel closes.
Finished collect(ServiceEventChannel& events) {
    Finished out;
    while (auto event = events.receive()) {
        if (event->kind == ServiceEvent::Kind::StderrLine) out.stderr_text += event->text + "\n";
        if (event->kind == ServiceEvent::Kind::Terminated) out.exit_code = event->exit_code;
    }
    return out;
}

// Sends one request and reads the whole reply (the request asks the service to close).
std::string http_exchange(std::uint16_t port, const std::string& request) {
    auto connection = connect_loopback(port);
    if (!connection) return "";
    connection->set_read_timeout(std::chrono::milliseconds(5000));
    if (!connection->send_all(request)) return "";
    std::string reply;
    char buffer[4096];
    for (long n; (n = connection->receive_once(buffer, sizeof buffer)) > 0;) reply.append(buffer, size_t(n));
    return reply;
}

const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// With the key the launcher gave the service.
std::string http_post(std::uint16_t port, const std::string& path, const std::string& body) {
    return http_exchange(port, "POST " + path + " HTTP/1.1\r\n" + service_request_headers(port, kToken) +
                                   "Content-Type: application/json\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

std::string http_get(std::uint16_t port, const std::string& path) {
    return http_exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                   "\r\nConnection: close\r\n\r\n");
}

bool process_ended_within(long pid, DWORD ms) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return true;  // already gone
    const bool ended = WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

class WindowsLauncherInstallFolder : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(WindowsLauncherInstallFolder, StartsTheServiceWhichAnswersActionsAndDiesWithStop) {
    const fs::path dir = lay_out("launch", GetParam());
    _wputenv_s(L"QUILLORA_CONFIG_DIR", (dir / "config").c_str());
    _wputenv_s(L"QUILLORA_DATA_DIR", (dir / "data").c_str());
    LaunchSteps steps = default_launch_steps();
    steps.program = [&]() -> Result<fs::path> { return dir / "quillora.exe"; };

    ServiceChild service;
    auto launched = launch_service(service, steps, kToken);
    ASSERT_TRUE(launched) << launched.error();
    const auto port = launched.value().port;

    // The page comes from dist-h5 in the install folder, whatever its name.
    const std::string page = http_get(port, "/");
    EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page;
    EXPECT_NE(page.find("<title>澄墨轩</title>"), std::string::npos) << page;
    const std::string created = http_post(port, "/api/documents.create",
                                          R"({"title":"窗口测试","description":"","templateId":"novel"})");
    EXPECT_EQ(created.rfind("HTTP/1.1 200", 0), 0u) << created;
    EXPECT_NE(created.find(R"("success":true)"), std::string::npos) << created;
    const std::string listed = http_post(port, "/api/documents.list", "{}");
    EXPECT_NE(listed.find("窗口测试"), std::string::npos) << listed;

    service.stop();
    EXPECT_FALSE(service.holds());
    EXPECT_FALSE(probe_once(port, std::chrono::milliseconds(500)));
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "quillora.db"));
    _wputenv_s(L"QUILLORA_CONFIG_DIR", L"");
    _wputenv_s(L"QUILLORA_DATA_DIR", L"");
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Folders, WindowsLauncherInstallFolder,
                         ::testing::Values(L"", L"\u5f20\u4e09\\AppData\\Local\\Programs\\Quillora",
                                           L"\u5199\u4f5c \U0001F4DA"));

TEST(WindowsLauncher, PipesCarryTheChildsOutputAndItsExitCode) {
    // The service refuses a port that is not a number and exits with status 2.
    auto events = std::make_shared<ServiceEventChannel>();
    auto child = start_child(LaunchSettings{QUILLORA_SERVER_EXE, {{"PORT", "not-a-port"}}}, events);
    ASSERT_TRUE(child) << child.error();
    const Finished done = collect(*events);
    EXPECT_EQ(done.exit_code, 2);
    EXPECT_NE(done.stderr_text.find("PORT must be a number"), std::string::npos) << done.stderr_text;
}

TEST(WindowsLauncher, AMissingServiceFailsWithTheSystemsFileNotFoundText) {
    const fs::path dir = test::fresh_dir("missing");
    LaunchSteps steps = default_launch_steps();
    steps.program = [&]() -> Result<fs::path> { return dir / "quillora.exe"; };
    bool probed = false;
    steps.wait = [&](std::uint16_t, const std::string&, ServiceTrail&) -> Result<int> { return probed = true, 1; };
    ServiceChild service;
    auto launched = launch_service(service, steps, kToken);
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error().rfind("启动内置服务组件失败：", 0), 0u) << launched.error();
    EXPECT_NE(launched.error().find("(os error 2)"), std::string::npos) << launched.error();
    EXPECT_FALSE(probed);
    EXPECT_FALSE(service.holds());
    fs::remove_all(dir);
}

// The shipped program shows its dialogs whatever the environment says: the variable that
// turns them into lines on standard error (as the test shell does) is not in it. A layout
// without the service fails to start, which ends in the failure report's dialog.
TEST(WindowsShell, TheShippedProgramIgnoresTheTestsDialogSwitch) {
    const fs::path dir = lay_out("shipped");
    fs::copy_file(QUILLORA_SHIPPED_SHELL_EXE, dir / "quillora.exe", fs::copy_options::overwrite_existing);
    fs::remove(dir / "quillora-server.exe");
    auto events = std::make_shared<ServiceEventChannel>();
    auto shell = start_child(LaunchSettings{dir / "quillora.exe", test_shell_environment(dir)}, events);
    ASSERT_TRUE(shell) << shell.error();

    std::mutex mutex;
    std::string stderr_text;
    std::thread drain([&] {
        while (auto event = events->receive()) {
            std::lock_guard lock(mutex);
            if (event->kind == ServiceEvent::Kind::StderrLine) stderr_text += event->text + "\n";
        }
    });
    auto seen = [&](const std::string& text) {
        std::lock_guard lock(mutex);
        return stderr_text.find(text) != std::string::npos;
    };
    // Past the failed start the report is due; give it time to turn into a line if it would.
    for (int i = 0; i < 300 && !seen("service not ready after"); ++i) Sleep(100);
    for (int i = 0; i < 100 && !fs::exists(dir / "local" / "quillora" / "crash.log"); ++i) Sleep(100);
    Sleep(2000);
    shell.value()->kill();
    drain.join();
    EXPECT_TRUE(seen("service not ready after")) << stderr_text;
    EXPECT_TRUE(fs::exists(dir / "local" / "quillora" / "crash.log"));
    EXPECT_FALSE(seen("(dialog)")) << stderr_text;
    fs::remove_all(dir);
}

TEST(WindowsMenuLanguage, ComesFromTheSystemsPreferredLanguages) {
    // Whatever the system lists, LANG plays no part while it lists anything.
    const auto preferred = system_preferred_languages(process_env());
    ASSERT_FALSE(preferred.empty());
    EXPECT_EQ(choose_menu_language(process_env()), language_from_text(preferred.front()));
}

}  // namespace
}  // namespace quillora
