#include "shell/port_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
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

TEST(PortChoice, RemembersFreeReusesTakenFallsBack) {
    struct Case {
        const char* name;
        std::optional<std::uint16_t> remembered;
        bool remembered_free;
        std::uint16_t expected;
        int picks;
    };
    const Case cases[] = {
        {"remembered and free: reused", 43117, true, 43117, 0},
        {"remembered and taken: another", 43117, false, 50000, 1},
        {"nothing remembered: a free one", std::nullopt, true, 50000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int picks = 0;
        std::vector<std::uint16_t> checked;
        auto chosen = choose_port(
            c.remembered,
            [&](std::uint16_t port) {
                checked.push_back(port);
                return c.remembered_free;
            },
            [&]() -> Result<std::uint16_t> {
                ++picks;
                return std::uint16_t{50000};
            });
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen.value(), c.expected);
        EXPECT_EQ(picks, c.picks);
        EXPECT_EQ(checked.size(), c.remembered ? 1u : 0u);
    }
    // A failing pick is passed on with its message.
    auto failed = choose_port(43117, [](std::uint16_t) { return false; },
                              []() -> Result<std::uint16_t> { return Failure{"无法绑定本地端口：x"}; });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "无法绑定本地端口：x");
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
