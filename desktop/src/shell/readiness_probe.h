#pragma once
// Waits until the service answers "GET /" on its port with a success status line, within
// an overall deadline, and gives up at once when the service has already ended.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/result.h"

namespace quillora {

struct ProbeOptions {
    int attempts = 150;
    std::chrono::milliseconds pause{100};
    std::chrono::milliseconds read_timeout{500};
    // A refused connect is retried by some systems for seconds (Windows sends its SYN
    // again); one attempt never waits longer than this for the connection.
    std::chrono::milliseconds connect_timeout{250};
    // The 150 x 100 ms rhythm as a bound on the whole wait, however slow the attempts.
    std::chrono::milliseconds deadline{15000};
};

// Time as the wait sees it; tests give it a fake one.
class ProbeClock {
public:
    virtual ~ProbeClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

ProbeClock& system_probe_clock();

// One attempt: connect, send the request (with the access token, when there is one), one
// 64-byte read, check the first 12 bytes. Connecting and reading each take at most their
// timeout and never more than `budget`.
bool probe_once(std::uint16_t port, std::chrono::milliseconds read_timeout,
                std::chrono::milliseconds connect_timeout = std::chrono::milliseconds(250),
                std::chrono::milliseconds budget = std::chrono::milliseconds::max(),
                const std::string& access_token = {});

struct ProbeHooks {
    // One attempt with at most `budget` of time.
    std::function<bool(std::chrono::milliseconds budget)> attempt;
    // The failure text once the service has ended; nothing while it runs.
    std::function<std::optional<std::string>()> service_ended;
    ProbeClock* clock = nullptr;
};

// The attempt on which the service answered, the ended service's text, or the not-ready
// message naming the port once the attempts or the deadline have run out.
Result<int> wait_until_ready(std::uint16_t port, const ProbeOptions& options,
                             const ProbeHooks& hooks);

// The real probe on the system clock.
Result<int> wait_for_service(std::uint16_t port, const ProbeOptions& options = {},
                             std::function<std::optional<std::string>()> service_ended = {},
                             const std::string& access_token = {});

}  // namespace quillora
