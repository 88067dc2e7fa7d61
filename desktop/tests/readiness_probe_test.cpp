/*
 * Tests the HTTP readiness probe against FakeTcpServer listeners on loopback. wait_for_service
 * connects and sends one GET, then reads once and counts the attempt as ready only for an
 * "HTTP/1.1 200" status line. It retries up to the options' attempt count and returns either the
 * 1-based number of the attempt that succeeded or a failure text that names the port. The file
 * also covers connect_loopback on a port nobody listens on, and pick_free_port and
 * loopback_port_free, which hand out loopback ports and check them.
 */
#include "shell/readiness_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_tcp_server.h"
#include "shell/loopback_tcp.h"

namespace quillora {
namespace {

using namespace std::chrono_literals;
using testing::FakeTcpServer;

// Few attempts keep the failing cases short; the constants themselves are checked apart.
const ProbeOptions kQuick{5, 10ms, 500ms, 250ms, 15000ms};

// Every connection gets the same treatment: its request is read and then the given text is sent.
// The lambda holds its own copy of text, so the server can outlive this call.
FakeTcpServer replying(std::string text) {
    return FakeTcpServer([text](int fd, int) {
        FakeTcpServer::read_request(fd);
        FakeTcpServer::send_text(fd, text);
    });
}

TEST(ReadinessProbe, UsesTheAgreedConstants) {
    const ProbeOptions defaults;
    EXPECT_EQ(defaults.attempts, 150);
    EXPECT_EQ(defaults.pause, 100ms);
    EXPECT_EQ(defaults.read_timeout, 500ms);
    // 150 attempts times 100 ms is 15000 ms, so the deadline matches the retry rhythm exactly.
    EXPECT_EQ(defaults.deadline, defaults.attempts * defaults.pause);
    EXPECT_LT(defaults.connect_timeout, 1000ms);
}

TEST(ProbeDeadline, ConnectToAPortNobodyListensOnFailsWithinTheTimeout) {
    // pick_free_port closes its listener before returning, so nothing is listening on this port.
    auto port = pick_free_port();
    ASSERT_TRUE(port) << port.error();
    const auto started = std::chrono::steady_clock::now();
    // A failed connect is reported as nullptr.
    EXPECT_EQ(connect_loopback(port.value(), 200ms), nullptr);
    // The 5 s bound is far above the 200 ms timeout; it catches only a connect that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5000ms) << "a safety net: the connect is refused at once";
}

TEST(ReadinessProbe, SuccessStatusLineIsReadyOnFirstAttempt) {
    auto server = replying("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    auto ready = wait_for_service(server.port(), kQuick);
    ASSERT_TRUE(ready) << ready.error();
    // The value is the number of the attempt that succeeded, so 1 means the first try.
    EXPECT_EQ(ready.value(), 1);
}

TEST(ReadinessProbe, OtherStatusLinesAreNeverReady) {
    // The 404 fails on its status. The HTTP/1.0 line fails although its status is 200, because the
    // probe requires version 1.1.
    for (const char* status : {"HTTP/1.1 404 Not Found\r\n\r\n", "HTTP/1.0 200 OK\r\n\r\n"}) {
        SCOPED_TRACE(status);
        auto server = replying(status);
        auto ready = wait_for_service(server.port(), kQuick);
        ASSERT_FALSE(ready);
        // The expected text is fixed apart from the port. It does not change with kQuick's five
        // attempts.
        EXPECT_EQ(ready.error(), "内置服务组件未在 15 秒内就绪（端口 " +
                                     std::to_string(server.port()) +
                                     "）。\n可能被杀毒软件拦截，或组件启动即崩溃。");
        // Each attempt opens exactly one connection, so five failed attempts make five
        // connections.
        EXPECT_EQ(server.connections(), kQuick.attempts);
    }
}

TEST(ReadinessProbe, ReplyAfterTheReadTimeoutFailsThatAttempt) {
    // The first two connections answer after 600 ms, later ones at once.
    FakeTcpServer server([](int fd, int connection) {
        FakeTcpServer::read_request(fd);
        // Connections 1 and 2 answer 100 ms after the 500 ms read timeout, so attempts 1 and 2
        // fail and attempt 3 is ready.
        if (connection <= 2) std::this_thread::sleep_for(600ms);
        FakeTcpServer::send_text(fd, "HTTP/1.1 200 OK\r\n\r\n");
    });
    const auto started = std::chrono::steady_clock::now();
    auto ready = wait_for_service(server.port(), kQuick);
    ASSERT_TRUE(ready) << ready.error();
    EXPECT_EQ(ready.value(), 3);
    // Two read timeouts of 500 ms each add up to at least 1000 ms before the third attempt
    // succeeds.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1000ms);
}

TEST(ReadinessProbe, FirstReadShorterThanTwelveBytesFails) {
    // The status line arrives in two pieces; the probe reads once and must not be fooled.
    FakeTcpServer server([](int fd, int) {
        FakeTcpServer::read_request(fd);
        // "HTTP/1.1 2" is 10 bytes, short of the 12 in "HTTP/1.1 200". A probe that read only once
        // would see this fragment alone.
        FakeTcpServer::send_text(fd, "HTTP/1.1 2");
        std::this_thread::sleep_for(100ms);
        FakeTcpServer::send_text(fd, "00 OK\r\n\r\n");
    });
    // Every connection splits its reply the same way, so all five attempts fail.
    EXPECT_FALSE(wait_for_service(server.port(), kQuick));
}

TEST(ReadinessProbe, SendsOneGetWithHostAndConnectionClose) {
    std::string seen;
    FakeTcpServer server([&seen](int fd, int) {
        char buffer[256] = {};
        // A single recv of at most 255 bytes leaves the buffer null-terminated; a failed or empty
        // read records an empty request.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
        seen.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        FakeTcpServer::send_text(fd, "HTTP/1.1 200 OK\r\n\r\n");
    });
    ASSERT_TRUE(wait_for_service(server.port(), kQuick));
    // The request is fixed: GET / over HTTP/1.1, a Host header with the loopback address and port,
    // and Connection: close. This overload sends no token.
    EXPECT_EQ(seen, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                        "\r\nConnection: close\r\n\r\n");
}

TEST(ReadinessProbe, NothingListeningFailsAfterAllAttempts) {
    auto port = pick_free_port();
    ASSERT_TRUE(port) << port.error();
    auto ready = wait_for_service(port.value(), kQuick);
    ASSERT_FALSE(ready);
    // The failure text names the port even when no connection was ever accepted.
    EXPECT_NE(ready.error().find("端口 " + std::to_string(port.value())), std::string::npos);
}

TEST(FreePort, IsFreeAgainRightAway) {
    auto port = pick_free_port();
    ASSERT_TRUE(port) << port.error();
    EXPECT_GT(port.value(), 0);
    // The listener was closed, so a server can bind the same port now.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port.value());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // bind succeeds only if no socket still holds the port, which shows that pick_free_port
    // released it.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

}  // namespace
}  // namespace quillora

namespace quillora {
namespace {

TEST(FreePort, APortWithAListenerIsTakenAFreedOneIsFree) {
    std::uint16_t port = 0;
    {
        // The handler does nothing; only the listener matters here.
        testing::FakeTcpServer server([](int, int) {});
        port = server.port();
        // While the server's listener is open, the port counts as taken.
        EXPECT_FALSE(loopback_port_free(port));
    }
    // The server was destroyed at the end of the block, which frees the port again.
    EXPECT_TRUE(loopback_port_free(port));
}

}  // namespace
}  // namespace quillora
