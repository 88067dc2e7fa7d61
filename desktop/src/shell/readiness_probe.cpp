#include "shell/readiness_probe.h"

#include <array>
#include <cstring>
#include <string>
#include <thread>

#include "shell/loopback_tcp.h"
#include "shell/startup_messages.h"

namespace quillora {

bool probe_once(std::uint16_t port, std::chrono::milliseconds read_timeout) {
    auto connection = connect_loopback(port);
    if (!connection) return false;
    connection->set_read_timeout(read_timeout);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
    if (!connection->send_all(request)) return false;
    std::array<char, 64> buffer{};
    // A single read on purpose: a status line split across reads is not a ready service.
    if (connection->receive_once(buffer.data(), buffer.size()) < 0) return false;
    connection.reset();
    static constexpr char kSuccess[] = "HTTP/1.1 200";
    return std::memcmp(buffer.data(), kSuccess, 12) == 0;
}

Result<int> wait_for_service(std::uint16_t port, const ProbeOptions& options) {
    for (int attempt = 1; attempt <= options.attempts; ++attempt) {
        if (probe_once(port, options.read_timeout)) return attempt;
        std::this_thread::sleep_for(options.pause);
    }
    return Failure{messages::service_not_ready(port)};
}

}  // namespace quillora
