#include "shell/toolkit_gl.h"

#include <string_view>

namespace quillora {
namespace {

// GTK 3 takes the first usable backend of GDK_BACKEND's list ("*" means its own order, in
// which Wayland comes before X11).
bool surely_x11(const EnvLookup& env) {
    if (auto backends = non_empty(env, "GDK_BACKEND")) {
        const std::string_view list(*backends);
        return list.substr(0, list.find(',')) == "x11";
    }
    return !non_empty(env, "WAYLAND_DISPLAY") && non_empty(env, "DISPLAY").has_value();
}

bool names_own_display(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (arg == "--display" || arg.starts_with("--display=")) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> toolkit_gl_setting(const EnvLookup& env, const std::vector<std::string>& args,
                                              const std::function<XGraphics()>& ask_x_server) {
    // The writer's own choice stands, also an empty one.
    if (env("GDK_GL").has_value()) return std::nullopt;
    if (!surely_x11(env) || names_own_display(args)) return std::nullopt;
    const XGraphics x = ask_x_server();
    // A server that cannot be reached is GTK's to report.
    if (!x.reachable || x.direct_rendering) return std::nullopt;
    return "disable";
}

}  // namespace quillora
