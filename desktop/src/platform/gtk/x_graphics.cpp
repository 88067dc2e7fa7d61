#include "platform/gtk/x_graphics.h"

#include <X11/Xlib.h>

namespace quillora::gtk {

XGraphics query_x_graphics() {
    // A connection of its own, closed again before GTK opens the display: one round trip
    // per extension, a few milliseconds in all.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return {};
    XGraphics graphics{true, false};
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(display, extension, &opcode, &event, &error)) {
            graphics.direct_rendering = true;
            break;
        }
    }
    XCloseDisplay(display);
    return graphics;
}

}  // namespace quillora::gtk
