// The readiness probe's deadline, with a fake clock and fake connectors; shared by the
// Linux and Windows suites.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "shell/readiness_probe.h"

namespace quillora {
namespace {

using namespace std::chrono_literals;

// Time that passes only when the wait sleeps or an attempt says it took some.
class FakeClock final : public ProbeClock {
public:
    std::chrono::steady_clock::time_point now() override { return now_; }
    void sleep(std::chrono::milliseconds duration) override { now_ += duration; }
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::time_point{} + 1h;
    std::chrono::steady_clock::time_point now_ = start_;
};

TEST(ProbeDeadline, SlowAttemptsStillEndByTheDeadline) {
    // Connects that are refused after 2 s each, as Windows does on loopback, and ones that
    // hang until their budget runs out.
    for (auto slowness : {2000ms, 100000ms}) {
        SCOPED_TRACE(slowness.count());
        FakeClock clock;
        int attempts = 0;
        std::vector<std::chrono::milliseconds> budgets;
        ProbeHooks hooks;
        hooks.clock = &clock;
        hooks.attempt = [&](std::chrono::milliseconds budget) {
            ++attempts;
            budgets.push_back(budget);
            clock.sleep(std::min(slowness, budget));
            return false;
        };
        auto ready = wait_until_ready(4242, ProbeOptions{}, hooks);
        ASSERT_FALSE(ready);
        EXPECT_NE(ready.error().find("（端口 4242）"), std::string::npos) << ready.error();
        EXPECT_LE(clock.elapsed(), 15000ms + ProbeOptions{}.pause);
        EXPECT_GE(clock.elapsed(), 15000ms);
        EXPECT_LT(attempts, 150);
        // No attempt is ever given more time than is left.
        for (size_t i = 1; i < budgets.size(); ++i) EXPECT_LT(budgets[i], budgets[i - 1]);
    }
}

TEST(ProbeDeadline, FastRefusalsKeepTheRhythmOf150Attempts) {
    FakeClock clock;
    int attempts = 0;
    ProbeHooks hooks;
    hooks.clock = &clock;
    hooks.attempt = [&](std::chrono::milliseconds) { return ++attempts, false; };
    ASSERT_FALSE(wait_until_ready(4242, ProbeOptions{}, hooks));
    EXPECT_EQ(attempts, 150);
    EXPECT_EQ(clock.elapsed(), 15000ms);
}

TEST(ProbeDeadline, AServiceThatEndsStopsTheWaitAtOnce) {
    FakeClock clock;
    int attempts = 0;
    ProbeHooks hooks;
    hooks.clock = &clock;
    hooks.attempt = [&](std::chrono::milliseconds) {
        ++attempts;
        clock.sleep(2000ms);
        return false;
    };
    hooks.service_ended = [&]() -> std::optional<std::string> {
        if (attempts < 2) return std::nullopt;
        return "ended with exit code 3";
    };
    auto ready = wait_until_ready(4242, ProbeOptions{}, hooks);
    ASSERT_FALSE(ready);
    EXPECT_EQ(ready.error(), "ended with exit code 3");
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(clock.elapsed(), 4000ms + ProbeOptions{}.pause);

    // Ended before the first attempt: no attempt at all.
    attempts = 0;
    hooks.service_ended = [] { return std::optional<std::string>("gone"); };
    EXPECT_EQ(wait_until_ready(4242, ProbeOptions{}, hooks).error(), "gone");
    EXPECT_EQ(attempts, 0);
}

// The same wait on the real clock, with a connector that is refused slowly (400 ms, the
// way Windows retries a refused loopback connect, shortened) and a short deadline.
TEST(ProbeDeadline, RealClockSlowConnectorEndsByTheDeadline) {
    ProbeOptions options;
    options.deadline = 1500ms;
    ProbeHooks hooks;
    hooks.clock = &system_probe_clock();
    hooks.attempt = [](std::chrono::milliseconds budget) {
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(400ms, budget));
        return false;
    };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(wait_until_ready(4242, options, hooks));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 1500ms);
    // Without the deadline the probe would go on for 150 attempts (a minute).
    EXPECT_LT(took, 6000ms);
}

// The figure for a dead service with the full deadline and a connector refused after 2 s;
// run by hand: --gtest_also_run_disabled_tests --gtest_filter=*MeasureSlowRefusals*
TEST(ProbeDeadline, DISABLED_MeasureSlowRefusals) {
    ProbeHooks hooks;
    hooks.clock = &system_probe_clock();
    int attempts = 0;
    hooks.attempt = [&](std::chrono::milliseconds budget) {
        ++attempts;
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(2000ms, budget));
        return false;
    };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(wait_until_ready(4242, ProbeOptions{}, hooks));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("dead service reported after %lld ms (%d attempts refused after 2 s each)\n",
                static_cast<long long>(took.count()), attempts);
    EXPECT_LT(took, 15500ms);
}

}  // namespace
}  // namespace quillora
