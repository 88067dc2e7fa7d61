#pragma once
#include <gtk/gtk.h>

#include <functional>

#include "shell/app_menu.h"

namespace quillora::gtk {

// Builds a menu bar from the menu model. Command items and the items' accelerators are
// bound in `accelerators`; the edit items only show theirs, so the keys keep reaching the
// web view as they would without a menu.
GtkWidget* build_menu_bar(const AppMenu& menu, GtkAccelGroup* accelerators,
                          std::function<void(const MenuItem&)> on_activate);

}  // namespace quillora::gtk
