#pragma once
// Asks the X server named by DISPLAY which GL rendering it offers.
#include "shell/toolkit_gl.h"

typedef struct _XDisplay Display;

namespace quillora::gtk {

class XGraphicsQuery {
public:
    XGraphicsQuery() = default;
    XGraphicsQuery(const XGraphicsQuery&) = delete;
    XGraphicsQuery& operator=(const XGraphicsQuery&) = delete;
    // The connection is kept until GTK holds its own: an X server with no client left resets
    // itself (Xvfb does by default), and a connection made during the reset is refused.
    ~XGraphicsQuery();

    XGraphics ask();

private:
    Display* display_ = nullptr;
};

}  // namespace quillora::gtk
