#include "shell/port_memory.h"
#include "shell/loopback_tcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <algorithm>
#include <map>

namespace quillora {
namespace {

namespace fs = std::filesystem;

EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(PortChoice, RemembersFreeThenTheAppsOwnPortsThenTheSystems) {
    struct Case {
        const char* name;
        std::optional<std::uint16_t> remembered;
        std::vector<std::uint16_t> taken;
        std::uint16_t expected;
        int picks;
    };
    std::vector<std::uint16_t> all_app_ports;
    for (int p = kFirstAppPort; p < kFirstAppPort + kAppPortCount; ++p) all_app_ports.push_back(std::uint16_t(p));
    const Case cases[] = {
        {"remembered and free: reused", 43117, {}, 43117, 0},
        // A port remembered by an older version in the dynamic range still counts while free.
        {"remembered in the dynamic range and free: reused", 50123, {}, 50123, 0},
        {"remembered and taken: the first app port", 43117, {43117}, kFirstAppPort, 0},
        {"nothing remembered: the first app port", std::nullopt, {}, kFirstAppPort, 0},
        {"the first app ports taken: the next free one", std::nullopt,
         {kFirstAppPort, kFirstAppPort + 1, kFirstAppPort + 2}, kFirstAppPort + 3, 0},
        {"remembered app port taken: the next one", kFirstAppPort + 5, {kFirstAppPort + 5}, kFirstAppPort, 0},
        {"every app port taken: the system picks", std::nullopt, all_app_ports, 50000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int picks = 0;
        auto chosen = choose_port(
            c.remembered,
            [&](std::uint16_t port) {
                if (port != c.remembered) EXPECT_LT(port, 49152) << "the dynamic range is left to the system";
                return std::find(c.taken.begin(), c.taken.end(), port) == c.taken.end();
            },
            [&]() -> Result<std::uint16_t> {
                ++picks;
                return std::uint16_t{50000};
            });
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen.value(), c.expected);
        EXPECT_EQ(picks, c.picks);
    }
    // A failing pick is passed on with its message.
    auto failed = choose_port(43117, [](std::uint16_t) { return false; },
                              []() -> Result<std::uint16_t> { return Failure{"无法绑定本地端口：x"}; });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "无法绑定本地端口：x");
}

// With real sockets: a listener of someone else on the first app port is stepped over.
TEST(PortChoice, ATakenAppPortIsSteppedOverWithRealSockets) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Connections of an earlier run still closing on the port must not make it look taken.
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(kFirstAppPort);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0) {
        ::close(listener);
        GTEST_SKIP() << "port " << kFirstAppPort << " is in use on this machine already";
    }
    auto chosen = choose_port(std::nullopt, loopback_port_free, pick_free_port);
    ::close(listener);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_NE(chosen.value(), kFirstAppPort);
    EXPECT_GT(chosen.value(), kFirstAppPort);
    EXPECT_LT(chosen.value(), kFirstAppPort + kAppPortCount);
}

TEST(PortState, OnlyAWellFormedPortIsRead) {
    EXPECT_EQ(parse_port_state(port_state_text(43117)), 43117);
    EXPECT_EQ(parse_port_state("{\"port\": 1}"), 1);
    for (const char* bad : {"", "43117", "{\"port\":0}", "{\"port\":65536}", "{\"port\":-5}",
                            "{\"port\":\"43117\"}", "{\"port\":431.5}", "{\"port\":43", "[43117]",
                            "\x01\x02garbage"}) {
        EXPECT_FALSE(parse_port_state(bad)) << bad;
    }
}

TEST(PortState, LivesBesideTheCrashLog) {
    EXPECT_EQ(port_state_file(env_of({{"LOCALAPPDATA", "/l"}}), "/tmp"),
              fs::path("/l/quillora/shell-state.json"));
    EXPECT_EQ(port_state_file(env_of({{"HOME", "/h"}}), "/tmp"),
              fs::path("/h/.local/share/quillora/shell-state.json"));
    EXPECT_EQ(port_state_file(env_of({}), "/tmp"), fs::path("/tmp/quillora-shell-state.json"));
    EXPECT_FALSE(port_state_file(env_of({}), ""));
}

TEST(PortState, WrittenFileIsReadBackAndReplacedWhole) {
    const fs::path dir = fs::temp_directory_path() / ("quillora-port-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path file = dir / "quillora" / "shell-state.json";
    EXPECT_FALSE(read_remembered_port(file));  // missing

    ASSERT_TRUE(remember_port(file, 43117));
    EXPECT_EQ(read_remembered_port(file), 43117);
    ASSERT_TRUE(remember_port(file, 50001));
    EXPECT_EQ(read_remembered_port(file), 50001);
    EXPECT_FALSE(fs::exists(file.string() + ".partial"));

    std::ofstream(file, std::ios::trunc) << "{\"port\": garbled";
    EXPECT_FALSE(read_remembered_port(file));

    // A folder where the file should be: writing fails with a message, nothing is thrown.
    fs::remove(file);
    fs::create_directories(file);
    EXPECT_FALSE(remember_port(file, 43117));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quillora
