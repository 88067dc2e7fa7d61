/*
 * Checks how toolkit_gl_setting chooses between "disable" and no setting (nullopt). It decides
 * from environment variables, command-line arguments and a callback that describes the X server.
 * Each case also records whether that callback ran. The server is queried only when the session
 * resolves to the X11 display and neither GDK_GL nor a --display argument has already settled the
 * answer.
 */
#include "shell/toolkit_gl.h"

#include <gtest/gtest.h>

#include <map>

namespace quillora {
namespace {

// Builds an EnvLookup over a fixed map. A listed name gives its value, even an empty one, and an
// absent name gives nullopt, so the cases can tell an unset GDK_GL from an empty one.
EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

// The fields are given by position. Going by the case names, only a reachable server without
// direct rendering ({true, false}) leads to "disable".
constexpr XGraphics kSoftwareOnly{true, false};
constexpr XGraphics kDirect{true, true};
constexpr XGraphics kUnreachable{false, false};

TEST(ToolkitGl, SkippedOnlyOnAnX11DisplayWithoutDirectRendering) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        XGraphics x;
        std::optional<std::string> expected;
        bool server_asked;
    };
    const std::map<std::string, std::string> x11{{"DISPLAY", ":0"}};
    const std::vector<Case> cases{
        {"virtual X server", x11, {}, kSoftwareOnly, "disable", true},
        {"X server with a GPU", x11, {}, kDirect, std::nullopt, true},
        {"server not reachable: GTK reports it", x11, {}, kUnreachable, std::nullopt, true},
        {"the writer's own GDK_GL stands", {{"DISPLAY", ":0"}, {"GDK_GL", "always"}}, {}, kSoftwareOnly, std::nullopt, false},
        {"an empty GDK_GL is a choice too", {{"DISPLAY", ":0"}, {"GDK_GL", ""}}, {}, kSoftwareOnly, std::nullopt, false},
        {"Wayland session", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, kSoftwareOnly, std::nullopt, false},
        {"Wayland session, X11 asked for", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11"}}, {}, kSoftwareOnly, "disable", true},
        {"X11 first in a list", {{"DISPLAY", ":0"}, {"GDK_BACKEND", "x11,wayland"}}, {}, kSoftwareOnly, "disable", true},
        {"Wayland first in a list", {{"DISPLAY", ":0"}, {"GDK_BACKEND", "wayland,x11"}}, {}, kSoftwareOnly, std::nullopt, false},
        {"any backend: GTK's order puts Wayland first", {{"DISPLAY", ":0"}, {"GDK_BACKEND", "*"}}, {}, kSoftwareOnly, std::nullopt, false},
        {"no display at all", {}, {}, kSoftwareOnly, std::nullopt, false},
        {"--display names another server", x11, {"--display", ":1"}, kSoftwareOnly, std::nullopt, false},
        {"--display= names another server", x11, {"--display=:1"}, kSoftwareOnly, std::nullopt, false},
        {"other arguments change nothing", x11, {"--version"}, kSoftwareOnly, "disable", true},
    };
    for (const auto& c : cases) {
        bool asked = false;
        // The callback sets asked before it returns the case's server description. A case with
        // server_asked false therefore fails if toolkit_gl_setting queries the server at all.
        const auto setting = toolkit_gl_setting(env_of(c.env), c.args, [&] {
            asked = true;
            return c.x;
        });
        EXPECT_EQ(setting, c.expected) << c.what;
        EXPECT_EQ(asked, c.server_asked) << c.what;
    }
}

}  // namespace
}  // namespace quillora
