/*
 * Polls the service until it answers GET / with a 200 status line, giving each attempt only the
 * time left before an overall deadline. wait_until_ready owns the loop and takes the attempt, the
 * end check and the clock as hooks, so it can run on a fake clock. wait_for_service fills those
 * hooks with probe_once and the steady clock.
 */
#include "shell/readiness_probe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <thread>

#include "shell/loopback_tcp.h"
#include "shell/service_call.h"
#include "shell/startup_messages.h"

namespace quillora {
namespace {

using std::chrono::milliseconds;

class SystemClock final : public ProbeClock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep(milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

ProbeClock& system_probe_clock() {
    static SystemClock clock;
    return clock;
}

bool probe_once(std::uint16_t port, milliseconds read_timeout, milliseconds connect_timeout,
                milliseconds budget, const std::string& access_token) {
    auto connection = connect_loopback(port, std::min(connect_timeout, budget));
    if (!connection) return false;
    // The read timeout is never below 1 ms, so an almost spent budget still gives a positive wait.
    // With a 120 ms budget the read waits 120 ms, not 500.
    connection->set_read_timeout(std::max(milliseconds(1), std::min(read_timeout, budget)));
    const std::string request = "GET / HTTP/1.1\r\n" + service_request_headers(port, access_token) +
                                "Connection: close\r\n\r\n";
    if (!connection->send_all(request)) return false;
    std::array<char, 64> buffer{};
    // A single read on purpose: a status line split across reads is not a ready service.
    if (connection->receive_once(buffer.data(), buffer.size()) < 0) return false;
    connection.reset();
    static constexpr char kSuccess[] = "HTTP/1.1 200";
    // The buffer starts zeroed, so a read of fewer than 12 bytes cannot match "HTTP/1.1 200".
    return std::memcmp(buffer.data(), kSuccess, 12) == 0;
}

Result<int> wait_until_ready(std::uint16_t port, const ProbeOptions& options,
                             const ProbeHooks& hooks) {
    // hooks.clock must be set, because it is dereferenced here.
    ProbeClock& clock = *hooks.clock;
    const auto deadline = clock.now() + options.deadline;
    auto ended = [&]() -> std::optional<std::string> {
        return hooks.service_ended ? hooks.service_ended() : std::nullopt;
    };
    for (int attempt = 1; attempt <= options.attempts; ++attempt) {
        // The end check runs before and after each attempt, so a service that dies during a probe
        // is reported with its own text instead of the loop waiting out the pause.
        if (auto text = ended()) return Failure{*text};
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - clock.now());
        // The deadline is fixed once before the loop, so slow attempts end the wait by time even
        // when attempts remain; the remaining time becomes the attempt's budget.
        if (left <= milliseconds(0)) break;
        if (hooks.attempt(left)) return attempt;
        if (auto text = ended()) return Failure{*text};
        clock.sleep(options.pause);
    }
    return Failure{messages::service_not_ready(port)};
}

Result<int> wait_for_service(std::uint16_t port, const ProbeOptions& options,
                             std::function<std::optional<std::string>()> service_ended,
                             const std::string& access_token) {
    ProbeHooks hooks;
    hooks.attempt = [&](milliseconds budget) {
        // The lambda captures by reference, which holds because wait_until_ready finishes before
        // this function returns.
        return probe_once(port, options.read_timeout, options.connect_timeout, budget, access_token);
    };
    hooks.service_ended = std::move(service_ended);
    hooks.clock = &system_probe_clock();
    return wait_until_ready(port, options, hooks);
}

}  // namespace quillora
