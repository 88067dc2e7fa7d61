/*
 * Tests the start of the bundled service from its launch settings through to its end.
 * service_launch_settings builds the program path and environment, and the install_layout helpers
 * find the web root and the service beside the program. launch_service runs the LaunchSteps hooks
 * (program, pick_port, wait, remember_port) against a real fake-service binary copied into a
 * temporary folder, and keeps the child in a ServiceChild. FAKE_SERVICE_* variables set in this
 * process are inherited by the child and choose its behaviour. TearDown stops the child and clears
 * those variables before the folder goes away. The last tests call start_child and
 * drain_service_events directly and check that the service dies with the process that started it.
 */
#include "shell/service_launcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/install_layout.h"
#include "shell/loopback_tcp.h"
#include "shell/readiness_probe.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A 64-character token that the tests compare verbatim against what the service records.
const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// True once the process is gone (or only a zombie waiting for a parent that is not us).
bool process_gone(long pid, std::chrono::milliseconds within = 3000ms) {
    // Polling stops at this point; the default of 3000 ms gives a dying process time to go.
    const auto deadline = std::chrono::steady_clock::now() + within;
    do {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        // If stat cannot be read, the process entry is gone, and that counts as gone.
        if (!std::getline(stat, text)) return true;
        // The state letter follows the last ')'. The command name in parentheses may itself
        // contain spaces or ')', so the search starts from the end, and close + 2 skips the ") "
        // before the state letter.
        const auto close = text.rfind(')');
        // A zombie has already ended, so it counts as gone.
        if (close != std::string::npos && text.substr(close + 2, 1) == "Z") return true;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    // The process was still running when the time ran out.
    return false;
}

// A folder laid out like the installed app: a program path, the fake service beside it.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name give each test a folder of its own, even when suites
        // run side by side.
        dir_ = fs::temp_directory_path() /
               ("quillora-launch-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "dist-h5");
        // The web root gets a real index page, so the folder that web_root_beside points to
        // exists.
        std::ofstream(dir_ / "dist-h5" / "index.html") << "<!doctype html><title>t</title>";
    }
    void TearDown() override {
        // The child is stopped before its folder is deleted. The variables are cleared so that the
        // next test starts the fake in its default mode.
        service_.stop();
        ::unsetenv("FAKE_SERVICE_MODE");
        ::unsetenv("FAKE_SERVICE_RECORD");
        fs::remove_all(dir_);
    }

    void install_fake_service() {
        // The fake is copied to the file name that locate_service expects beside the program.
        fs::copy_file(FAKE_SERVICE_PATH, dir_ / "quillora-server");
    }

    // When probes is given, it counts how often the wait step runs.
    LaunchSteps steps(int* probes = nullptr) {
        LaunchSteps s = default_launch_steps();
        // The program claims to live at dir_/quillora, so the service is looked for at
        // dir_/quillora-server.
        s.program = [this] { return Result<fs::path>(dir_ / "quillora"); };
        s.wait = [probes](std::uint16_t port, const std::string& access_token, ServiceTrail& trail) {
            if (probes != nullptr) ++*probes;
            // 50 attempts 100 ms apart, about 5 s. ended_service_text lets a child that exits end
            // the wait early, and the access token travels on the probe's request.
            return wait_for_service(port, ProbeOptions{50, 100ms, 500ms},
                                    ended_service_text(port, trail), access_token);
        };
        // Records every port the launcher asks to remember, so tests can check both the order and
        // the count.
        s.remember_port = [this](std::uint16_t port) { remembered_.push_back(port); };
        return s;
    }

    // The test's own temporary folder, removed in TearDown.
    fs::path dir_;
    // The running child, shared by every launch within one test; TearDown stops it.
    ServiceChild service_;
    // Ports passed to remember_port, in call order.
    std::vector<std::uint16_t> remembered_;
};

TEST(LaunchSettings, ServiceVariablesAreAddedLastAndReplaceInheritedOnes) {
    // An inherited key (a shell started from a terminal that ran the service by hand) is
    // replaced, never passed on beside the new one.
    const auto settings = service_launch_settings(
        "/app/quillora-server", 43117, "/app/dist-h5", kToken,
        {{"PATH", "/bin"}, {"PORT", "1"}, {"LANG", "C"}, {"HOST", "0.0.0.0"}, {"QUILLORA_ACCESS_TOKEN", "old"}});
    EXPECT_EQ(settings.program, "/app/quillora-server");
    // The inherited PORT, HOST and QUILLORA_ACCESS_TOKEN are dropped. PATH and LANG keep their
    // order, and the four service variables follow them.
    EXPECT_EQ(settings.environment,
              (Environment{{"PATH", "/bin"}, {"LANG", "C"}, {"PORT", "43117"},
                           {"HOST", "127.0.0.1"}, {"QUILLORA_WEB_ROOT", "/app/dist-h5"},
                           {"QUILLORA_ACCESS_TOKEN", kToken}}));
}

TEST(InstallLayout, WebRootAndServiceLieBesideTheProgram) {
    // The program path is given as a successful Result, so no real lookup takes place.
    const Result<fs::path> program = fs::path("/opt/q/quillora");
    EXPECT_EQ(web_root_beside(program).value(), "/opt/q/dist-h5");
    EXPECT_EQ(locate_service(program, "").value(), "/opt/q/quillora-server");
    EXPECT_EQ(locate_service(program, ".exe").value(), "/opt/q/quillora-server.exe");
    EXPECT_EQ(service_file_name(".exe"), "quillora-server.exe");

    // A Result holding a failure stands for a program path that could not be found.
    const Result<fs::path> unknown = Failure{"no such path"};
    // The lookup's own text is wrapped inside the service's missing-component message.
    EXPECT_EQ(locate_service(unknown, "").error(),
              "未找到内置服务组件 quillora-server：no such path\n请先执行 desktop/build-desktop 重新打包。");
    // A bare name with no parent folder gives no place to look for the service, so the lookup
    // fails.
    EXPECT_FALSE(locate_service(Result<fs::path>(fs::path("quillora")), "").ok());
    // The path lookup's own text is kept for the web root.
    EXPECT_EQ(web_root_beside(unknown).error(), "no such path");
    // The failure keeps its from_toolkit flag as it passes through web_root_beside.
    EXPECT_TRUE(web_root_beside(unknown).failure().from_toolkit);
}

TEST(InstallLayout, PathTextReplacesInvalidUtf8) {
    EXPECT_EQ(path_text("/数据/a"), "/数据/a");
    // Each bad byte becomes one U+FFFD. The lone \xff gives one, and the cut-off sequence \xe6\x95
    // gives two.
    EXPECT_EQ(path_text(std::string("/a\xff" "b/\xe6\x95")), "/a\uFFFDb/\uFFFD\uFFFD");
    // An overlong form of '/' is rejected byte by byte, not decoded to a slash.
    EXPECT_EQ(path_text(std::string("/\xc0\xaf")), "/\uFFFD\uFFFD");  // overlong "/"
}

TEST_F(LaunchTest, MissingServiceFailsToStartAndIsNeverProbed) {
    int probes = 0;
    // No binary was copied, so the child cannot start at all.
    auto launched = launch_service(service_, steps(&probes), kToken);
    ASSERT_FALSE(launched);
    // The text from the operating system's start error is added after the launcher's prefix.
    EXPECT_EQ(launched.error(), "启动内置服务组件失败：No such file or directory");
    // The wait step is skipped entirely when the child never started.
    EXPECT_EQ(probes, 0);
    EXPECT_FALSE(service_.holds());
}

TEST_F(LaunchTest, ServiceGetsItsEnvironmentAnswersAndIsKilledOnStop) {
    install_fake_service();
    ::setenv("FAKE_SERVICE_RECORD", (dir_ / "env.txt").c_str(), 1);
    auto launched = launch_service(service_, steps(), kToken);
    ASSERT_TRUE(launched) << launched.error();
    std::ifstream record(dir_ / "env.txt");
    std::stringstream text;
    text << record.rdbuf();
    // The key in the environment, and on the readiness probe's request.
    EXPECT_EQ(text.str(), "PORT=" + std::to_string(launched.value().port) +
                              "\nHOST=127.0.0.1\nQUILLORA_WEB_ROOT=" + (dir_ / "dist-h5").string() +
                              "\nQUILLORA_ACCESS_TOKEN=" + kToken + "\nrequest / token=" + kToken + "\n");
    ASSERT_TRUE(service_.holds());
    // The port answers while the child is held.
    EXPECT_TRUE(probe_once(launched.value().port, 500ms));

    service_.stop();
    EXPECT_FALSE(service_.holds());
    // The child needs a moment to release its port before the probe can see it gone.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(probe_once(launched.value().port, 500ms));
}

TEST_F(LaunchTest, ChattyServiceDoesNotBlockOnFullPipes) {
    install_fake_service();
    ::setenv("FAKE_SERVICE_MODE", "chatty", 1);
    auto launched = launch_service(service_, steps(), kToken);
    ASSERT_TRUE(launched) << launched.error();
}

TEST_F(LaunchTest, ServiceThatNeverListensEndsInTheTimeoutMessage) {
    install_fake_service();
    ::setenv("FAKE_SERVICE_MODE", "silent", 1);
    auto s = steps();
    // Three attempts keep this case short. No token is passed, since the fake never answers
    // anyway.
    s.wait = [](std::uint16_t port, const std::string&, ServiceTrail& trail) {
        return wait_for_service(port, ProbeOptions{3, 10ms, 500ms}, ended_service_text(port, trail));
    };
    auto launched = launch_service(service_, s, kToken);
    ASSERT_FALSE(launched);
    EXPECT_TRUE(launched.error().starts_with("内置服务组件未在 15 秒内就绪（端口 "));
    // Still registered, so the exit that follows the report kills it.
    EXPECT_TRUE(service_.holds());
    // A launch that fails never reaches remember_port.
    EXPECT_TRUE(remembered_.empty());
}

TEST_F(LaunchTest, ServiceThatExitsEndsTheWaitAtOnceWithItsCodeAndLastLines) {
    install_fake_service();
    ::setenv("FAKE_SERVICE_MODE", "exit3", 1);
    const auto started = std::chrono::steady_clock::now();
    auto launched = launch_service(service_, steps(), kToken);  // 50 attempts: 5 s if it kept probing
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(launched);
    EXPECT_TRUE(launched.error().starts_with("内置服务组件在就绪前已退出（端口 ")) << launched.error();
    // The message carries the exit code, a signal of none, and the fake's last output lines in the
    // order they were written.
    EXPECT_NE(launched.error().find("，exit code 3, signal none）。\n最后的输出：\n"
                                    "fake service: cannot go on\nfake service: exiting with 3"),
              std::string::npos)
        << launched.error();
    // Well under the roughly 5 s that 50 attempts would take, so the exit ended the wait and not
    // the attempt limit.
    EXPECT_LT(took, 4000ms);
    EXPECT_TRUE(remembered_.empty());
}

TEST_F(LaunchTest, AServiceThatFindsItsPortTakenIsStartedAgainOnAnother) {
    install_fake_service();
    ::setenv("FAKE_SERVICE_MODE", "taken_once", 1);
    ::setenv("FAKE_SERVICE_TAKEN_MARK", (dir_ / "taken").c_str(), 1);
    std::vector<std::vector<std::uint16_t>> asked;
    auto s = steps();
    // pick_port is given the ports already tried, so a second pick can avoid them.
    s.pick_port = [&asked](const std::vector<std::uint16_t>& tried) -> Result<std::uint16_t> {
        asked.push_back(tried);
        return pick_free_port();
    };
    auto launched = launch_service(service_, s, kToken);
    ::unsetenv("FAKE_SERVICE_TAKEN_MARK");
    ASSERT_TRUE(launched) << launched.error();
    ASSERT_EQ(asked.size(), 2u);
    // The first pick has nothing to avoid. The second pick gets the one port the fake found taken.
    EXPECT_TRUE(asked[0].empty());
    ASSERT_EQ(asked[1].size(), 1u);
    // Only the port that finally became ready is remembered, not the one that was taken.
    EXPECT_EQ(remembered_, std::vector<std::uint16_t>{launched.value().port});
    EXPECT_TRUE(probe_once(launched.value().port, 500ms));
}

TEST_F(LaunchTest, TriesStopAtOtherExitsAndAtTheLimit) {
    install_fake_service();
    // Without a mark file the "taken once" service finds every port taken. A data folder kept
    // by an app already open is no matter of ports: the writer is sent to that app.
    const struct { const char* mode; int picks; const char* message; } cases[] = {
        {"exit3", 1, "内置服务组件在就绪前已退出（端口 "},
        {"taken_once", kPortAttempts, "内置服务组件在就绪前已退出（端口 "},
        {"folder_in_use", 1, "澄墨轩已经打开，正在使用同一个数据文件夹。"},
    };
    // service_ is reused across cases; each launch fails, and its error decides the case.
    for (const auto& c : cases) {
        ::setenv("FAKE_SERVICE_MODE", c.mode, 1);
        int picks = 0;
        auto s = steps();
        s.pick_port = [&picks](const std::vector<std::uint16_t>&) -> Result<std::uint16_t> {
            ++picks;
            return pick_free_port();
        };
        auto launched = launch_service(service_, s, kToken);
        ASSERT_FALSE(launched) << c.mode;
        EXPECT_TRUE(launched.error().starts_with(c.message)) << launched.error();
        // An exit or a folder already in use stops after one pick. A taken port is retried until
        // kPortAttempts picks are used up.
        EXPECT_EQ(picks, c.picks) << c.mode;
    }
}

TEST_F(LaunchTest, TheReadyPortIsRemembered) {
    install_fake_service();
    // With no mode set, the fake listens at once, so the first port becomes ready.
    auto launched = launch_service(service_, steps(), kToken);
    ASSERT_TRUE(launched) << launched.error();
    EXPECT_EQ(remembered_, std::vector<std::uint16_t>{launched.value().port});
}

TEST_F(LaunchTest, TerminationIsReportedWithTheExitCode) {
    install_fake_service();
    ::setenv("FAKE_SERVICE_MODE", "exit3", 1);
    auto events = std::make_shared<ServiceEventChannel>();
    // start_child is called without the launcher or the probe. The port 1 and the web root "/x" do
    // not matter, because the exit3 fake quits before using them.
    auto child = start_child(
        service_launch_settings(dir_ / "quillora-server", 1, "/x", kToken, current_environment()), events);
    ASSERT_TRUE(child) << child.error();
    std::ostringstream diagnostics;
    drain_service_events(*events, diagnostics);  // returns once the channel closes
    // Exactly one line comes out of the channel: the termination with its code and no signal.
    EXPECT_EQ(diagnostics.str(), "[sidecar] terminated: exit code 3, signal none\n");
}

TEST_F(LaunchTest, ServiceDiesWithAShellThatIsKilled) {
    install_fake_service();
    ::setenv("FAKE_SERVICE_MODE", "silent", 1);
    // The pipe carries the service's process id from the forked child back to this process.
    int pid_pipe[2];
    ASSERT_EQ(::pipe(pid_pipe), 0);
    const pid_t shell = ::fork();
    ASSERT_GE(shell, 0);
    // The forked child plays the shell: it starts the service, reports its id, and then waits
    // until it is killed.
    if (shell == 0) {
        // Plays the shell: starts the service and waits to be killed.
        auto events = std::make_shared<ServiceEventChannel>();
        auto child = start_child(
            service_launch_settings(dir_ / "quillora-server", 1, "/x", kToken, current_environment()),
            events);
        // An id of -1 stands for a failed start, which the check on service_pid then catches.
        const long pid = child ? child.value()->id() : -1;
        (void)!::write(pid_pipe[1], &pid, sizeof pid);
        // pause() returns after a caught signal, so the loop keeps the child waiting until the
        // SIGKILL arrives.
        for (;;) ::pause();
    }
    long service_pid = -1;
    // Exactly one long must arrive, or the id would be partial.
    ASSERT_EQ(::read(pid_pipe[0], &service_pid, sizeof service_pid), ssize_t(sizeof service_pid));
    ASSERT_GT(service_pid, 0);
    // While the shell is alive, the silent service keeps running.
    EXPECT_FALSE(process_gone(service_pid, 200ms));
    ::kill(shell, SIGKILL);
    ::waitpid(shell, nullptr, 0);
    // SIGKILL gives the shell no chance to clean up. The service still ends, so its death is tied
    // to the shell's without relying on the shell's own code.
    EXPECT_TRUE(process_gone(service_pid));
    ::close(pid_pipe[0]);
    ::close(pid_pipe[1]);
}

}  // namespace
}  // namespace quillora
