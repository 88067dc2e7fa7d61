#pragma once
// Asks the X server named by DISPLAY which GL rendering it offers.
#include "shell/toolkit_gl.h"

namespace quillora::gtk {

XGraphics query_x_graphics();

}  // namespace quillora::gtk
