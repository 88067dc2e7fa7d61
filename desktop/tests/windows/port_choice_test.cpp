// The port choice with real Windows sockets: a port someone else holds is stepped over, and
// the choice stays in the app's own range below the dynamic ports.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <vector>

#include "shell/loopback_tcp.h"
#include "shell/port_memory.h"

namespace quillora {
namespace {

// A listener on 127.0.0.1:<port>, as another program would hold it.
class Holder {
public:
    explicit Holder(std::uint16_t port) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        held_ = socket_ != INVALID_SOCKET && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(socket_, 1) == 0;
    }
    ~Holder() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
        WSACleanup();
    }
    bool held() const { return held_; }

private:
    SOCKET socket_ = INVALID_SOCKET;
    bool held_ = false;
};

TEST(WindowsPortChoice, PortsHeldByOthersAreSteppedOver) {
    struct Case {
        const char* name;
        std::optional<std::uint16_t> remembered;
        std::vector<std::uint16_t> held;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"first start, the first app port held", std::nullopt, {kFirstAppPort}, kFirstAppPort + 1},
        {"remembered port held, and the first app port too", kFirstAppPort + 7, {kFirstAppPort + 7, kFirstAppPort},
         kFirstAppPort + 1},
        {"remembered port free", kFirstAppPort + 7, {kFirstAppPort}, kFirstAppPort + 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Holder>> holders;
        for (auto port : c.held) {
            holders.push_back(std::make_unique<Holder>(port));
            if (!holders.back()->held()) GTEST_SKIP() << "port " << port << " is in use on this machine already";
        }
        auto chosen = choose_port(c.remembered, loopback_port_free, pick_free_port);
        ASSERT_TRUE(chosen) << chosen.error();
        EXPECT_EQ(chosen.value(), c.expected);
    }
}

}  // namespace
}  // namespace quillora
