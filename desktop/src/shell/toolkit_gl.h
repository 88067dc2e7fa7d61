#pragma once
// Whether GTK should skip its OpenGL set-up at start. On X11, GTK readies GL while it opens
// the display (it loads the GL driver to choose the window visuals), which costs 100–500 ms
// before the first window can exist. When the X server offers no direct rendering (a virtual
// or remote display) that GL would be drawn in software, and the web view draws better
// without it: WebKit then turns its own acceleration off as well.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/env.h"

namespace quillora {

// What the X server says it offers for GL; asked only when the answer decides something.
struct XGraphics {
    bool reachable = false;          // the display named by DISPLAY could be opened
    bool direct_rendering = false;   // DRI3, DRI2 or the NVIDIA driver's own GLX
};

// The value for GTK's GDK_GL variable, or nothing to leave GTK as it is. `args` are the
// program's arguments: a --display there names a display this check does not look at.
std::optional<std::string> toolkit_gl_setting(const EnvLookup& env, const std::vector<std::string>& args,
                                              const std::function<XGraphics()>& ask_x_server);

}  // namespace quillora
