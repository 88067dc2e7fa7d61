/*
 * Opens an X connection on the first call and keeps it until destruction. ask then reports direct
 * rendering if the server has any of three extensions.
 */
#include "platform/gtk/x_graphics.h"

#include <X11/Xlib.h>

namespace quillora::gtk {

XGraphicsQuery::~XGraphicsQuery() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

XGraphics XGraphicsQuery::ask() {
    // One round trip per extension, a few milliseconds in all.
    if (display_ == nullptr) display_ = XOpenDisplay(nullptr);
    // Returns the default value when no display opens; a later call tries to open it again.
    if (display_ == nullptr) return {};
    XGraphics graphics{true, false};
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(display_, extension, &opcode, &event, &error)) {
            graphics.direct_rendering = true;
            break;
        }
    }
    return graphics;
}

}  // namespace quillora::gtk
