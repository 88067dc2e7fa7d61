// The start-up's order as the program runs it: run_shell with a recording backend and the
// fake service, through the real launch sequence.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "shell/access_token.h"
#include "shell/readiness_probe.h"
#include "shell/run_shell.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A one-shot flag one thread raises and another waits for, a while at most.
class Flag {
public:
    void raise() {
        {
            std::lock_guard lock(mutex_);
            raised_ = true;
        }
        changed_.notify_all();
    }
    bool wait(std::chrono::milliseconds within) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [this] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

// The loop of a toolkit reduced to its queue of posted calls; it writes down what the shell
// asked of it. Showing the page ends the loop, as closing the window would.
class RecordingBackend final : public Backend {
public:
    std::function<Status()> on_prepare = [] { return Status{}; };
    std::function<Status()> on_menu = [] { return Status{}; };
    std::vector<std::string> log;  // the loop's thread only
    std::string error_text;
    std::string page_token;  // what the page bridge was given

    int run(const std::function<void()>& on_ready, const std::function<void()>& on_exit) override {
        on_ready();
        std::unique_lock lock(mutex_);
        while (!exit_) {
            if (!posted_changed_.wait_for(lock, 30s, [this] { return exit_ || !posted_.empty(); })) {
                log.push_back("loop waited 30 s for nothing");
                break;
            }
            while (!exit_ && !posted_.empty()) {
                auto call = std::move(posted_.front());
                posted_.pop_front();
                lock.unlock();
                call();
                lock.lock();
            }
        }
        ended_ = true;
        posted_.clear();
        lock.unlock();
        on_exit();
        return status_;
    }
    void request_exit(int status) override {
        std::lock_guard lock(mutex_);
        log.push_back("exit " + std::to_string(status));
        status_ = status;
        exit_ = true;
    }
    Status install_menu(const AppMenu&, std::function<void(const std::string&)>) override {
        log.push_back("menu");
        return on_menu();
    }
    Status prepare_main_window(const std::string& access_token) override {
        log.push_back("prepare");
        page_token = access_token;
        return on_prepare();
    }
    Status show_main_window(const std::string& url) override {
        log.push_back("show " + url);
        request_exit(0);
        return {};
    }
    void post(std::function<void()> call) override {
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
            posted_.push_back(std::move(call));
        }
        posted_changed_.notify_all();
    }
    void evaluate_script(const std::string&, const std::string&) override {}
    void show_error_box(const std::string& title, const std::string& text) override {
        log.push_back("error box " + title);
        error_text = text;
    }
    bool bring_open_app_forward() override {
        log.push_back("bring forward");
        return open_app_shown;
    }
    bool open_app_shown = false;  // another copy's window is there to be found

private:
    std::mutex mutex_;
    std::condition_variable posted_changed_;
    std::deque<std::function<void()>> posted_;
    bool exit_ = false;
    bool ended_ = false;
    int status_ = 0;
};

// A folder laid out like the installed app, with the fake service beside the program.
class LaunchOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quillora-order-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "dist-h5");
        std::ofstream(dir_ / "dist-h5" / "index.html") << "<!doctype html><title>t</title>";
        fs::copy_file(FAKE_SERVICE_PATH, dir_ / "quillora-server");
        // The failure report's log goes to the test's folder, not the user's.
        ::setenv("LOCALAPPDATA", (dir_ / "local").c_str(), 1);
        ::setenv("FAKE_SERVICE_RECORD", (dir_ / "record").c_str(), 1);
    }
    void TearDown() override {
        for (const char* name : {"LOCALAPPDATA", "FAKE_SERVICE_RECORD", "FAKE_SERVICE_MODE", "FAKE_SERVICE_DELAY_MS"}) {
            ::unsetenv(name);
        }
        fs::remove_all(dir_);
    }

    LaunchSteps steps(ProbeOptions probe = {50, 100ms, 500ms}) {
        LaunchSteps s = default_launch_steps();
        s.program = [this] { return Result<fs::path>(dir_ / "quillora"); };
        s.wait = [this, probe](std::uint16_t port, const std::string& access_token, ServiceTrail& trail) {
            waiting_.raise();
            window_prepared_while_waiting_ = window_prepared_.wait(5s);
            probed_port_ = port;
            return wait_for_service(port, probe, ended_service_text(port, trail), access_token);
        };
        s.remember_port = [](std::uint16_t) {};
        return s;
    }

    // The fake services started from this test's folder that are still running.
    int services_running() const {
        int running = 0;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code ec;
            const auto exe = fs::read_symlink(entry.path() / "exe", ec);
            if (ec || exe != dir_ / "quillora-server") continue;
            std::ifstream stat(entry.path() / "stat");
            std::string text;
            std::getline(stat, text);
            const auto close = text.rfind(')');
            if (close != std::string::npos && text.substr(close + 2, 1) != "Z") ++running;
        }
        return running;
    }

    // Killed services take a moment to go.
    bool services_gone() const {
        const auto deadline = Clock::now() + 3s;
        while (services_running() != 0) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    fs::path dir_;
    Flag waiting_;
    Flag window_prepared_;
    std::atomic<bool> window_prepared_while_waiting_{false};
    std::atomic<std::uint16_t> probed_port_{0};
};

TEST_F(LaunchOrderTest, WindowIsPreparedWhileTheServiceStartsAndShownOnceItAnswers) {
    ::setenv("FAKE_SERVICE_DELAY_MS", "300", 1);
    RecordingBackend backend;
    bool service_started_first = false;
    backend.on_prepare = [&] {
        // Each half waits for the other to be under way: only halves running side by side
        // get past this.
        service_started_first = waiting_.wait(5s);
        window_prepared_.raise();
        return Status{};
    };
    EXPECT_EQ(run_shell(backend, steps()), 0);
    EXPECT_TRUE(service_started_first) << "the window was prepared before the service was started";
    EXPECT_TRUE(window_prepared_while_waiting_) << "the service's wait held back the window";
    ASSERT_NE(probed_port_, 0);
    EXPECT_EQ(backend.log, (std::vector<std::string>{
                               "prepare", "menu", "show http://127.0.0.1:" + std::to_string(probed_port_) + "/", "exit 0"}));
    EXPECT_TRUE(services_gone()) << "the service outlived the shell";
}

// The service and the page get one key, a new one at every start.
TEST_F(LaunchOrderTest, EveryStartGivesTheServiceAndThePageOneNewKey) {
    std::vector<std::string> keys;
    for (int start = 0; start < 2; ++start) {
        RecordingBackend backend;
        backend.on_prepare = [this] {
            window_prepared_.raise();
            return Status{};
        };
        EXPECT_EQ(run_shell(backend, steps()), 0);
        std::ifstream in(dir_ / "record");
        std::string line, key;
        while (std::getline(in, line)) {
            if (line.rfind("QUILLORA_ACCESS_TOKEN=", 0) == 0) key = line.substr(22);
        }
        EXPECT_TRUE(is_access_token(key)) << key;
        EXPECT_EQ(backend.page_token, key);
        keys.push_back(key);
        EXPECT_TRUE(services_gone());
    }
    EXPECT_NE(keys[0], keys[1]);
}

TEST_F(LaunchOrderTest, FailedStartReportsOnceAndNeverShowsTheWindow) {
    struct Case {
        const char* name;
        const char* service_mode;
        std::optional<Failure> prepare_failure;
        std::optional<Failure> menu_failure;
        std::vector<std::string> log;
        std::string report_holds;
        bool crash_report = true;  // logged and worded as a fault to report
    };
    const std::vector<std::string> prepared_log{"prepare", "menu", "error box 澄墨轩 启动失败", "exit 1"};
    const std::vector<std::string> unprepared_log{"prepare", "error box 澄墨轩 启动失败", "exit 1"};
    const Case cases[] = {
        {"the service exits", "exit3", std::nullopt, std::nullopt, prepared_log, "fake service: exiting with 3"},
        {"the window cannot be made", "serve", Failure{"无法注册页面消息通道", true}, std::nullopt, unprepared_log,
         "无法注册页面消息通道"},
        {"the menu cannot be made", "serve", std::nullopt, Failure{"无法创建菜单：no memory", true}, prepared_log,
         "无法创建菜单：no memory"},
        {"both halves fail", "exit3", Failure{"无法注册页面消息通道", true}, std::nullopt, unprepared_log, ""},
        {"the app is open already, its window not found", "folder_in_use", std::nullopt, std::nullopt,
         {"prepare", "menu", "bring forward", "error box 澄墨轩 启动失败", "exit 1"},
         "澄墨轩已经打开，正在使用同一个数据文件夹。", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("FAKE_SERVICE_MODE", c.service_mode, 1);
        RecordingBackend backend;
        backend.on_prepare = [&] {
            window_prepared_.raise();
            if (c.prepare_failure) return Status{*c.prepare_failure};
            return Status{};
        };
        backend.on_menu = [&] { return c.menu_failure ? Status{*c.menu_failure} : Status{}; };
        EXPECT_EQ(run_shell(backend, steps()), 1);
        EXPECT_EQ(backend.log, c.log);
        EXPECT_NE(backend.error_text.find(c.report_holds), std::string::npos) << backend.error_text;
        EXPECT_EQ(backend.error_text.find("反馈给我们") != std::string::npos, c.crash_report) << backend.error_text;
        EXPECT_EQ(fs::exists(dir_ / "local" / "quillora" / "crash.log"), c.crash_report);
        fs::remove_all(dir_ / "local");
        EXPECT_TRUE(services_gone()) << "the service outlived the shell";
    }
}

TEST_F(LaunchOrderTest, ASecondStartOnTheSameDataBringsTheOpenAppForwardAndEndsQuietly) {
    ::setenv("FAKE_SERVICE_MODE", "folder_in_use", 1);
    RecordingBackend backend;
    backend.open_app_shown = true;
    backend.on_prepare = [&] {
        window_prepared_.raise();
        return Status{};
    };
    EXPECT_EQ(run_shell(backend, steps()), 0);
    EXPECT_EQ(backend.log, (std::vector<std::string>{"prepare", "menu", "bring forward", "exit 0"}));
    EXPECT_EQ(backend.error_text, "");
    EXPECT_FALSE(fs::exists(dir_ / "local" / "quillora" / "crash.log"));
    EXPECT_TRUE(services_gone()) << "the service outlived the shell";
}

TEST_F(LaunchOrderTest, ClosingWhileTheServiceStartsEndsAtOnceAndTakesTheServiceAlong) {
    ::setenv("FAKE_SERVICE_MODE", "silent", 1);
    RecordingBackend backend;
    backend.on_prepare = [&] {
        window_prepared_.raise();
        // The service is started but never answers; the writer closes the app meanwhile.
        EXPECT_TRUE(waiting_.wait(5s));
        const auto deadline = Clock::now() + 5s;
        while (!fs::exists(dir_ / "record") && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(services_running(), 1);
        backend.request_exit(0);
        return Status{};
    };
    const auto started = Clock::now();
    // The probe's whole 15 s: an end that waited for it would show.
    EXPECT_EQ(run_shell(backend, steps(ProbeOptions{})), 0);
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_EQ(backend.log, (std::vector<std::string>{"prepare", "exit 0", "menu"}));
    EXPECT_TRUE(services_gone()) << "the service outlived the shell";
}

}  // namespace
}  // namespace quillora
