/*
 * Turns the menu model into a GTK menu bar. Each submenu becomes a top-level item whose menu uses
 * the shared accelerator group. Each item's activate signal carries its own heap-held Activation,
 * which GLib frees when the handler is disconnected. Edit items only display their shortcut, while
 * the other items bind theirs in the group.
 */
#include "platform/gtk/gtk_menu.h"

#include "platform/gtk/gtk_accelerator.h"

namespace quillora::gtk {
namespace {

// Closure data for one item's activate handler. It holds its own copy of the MenuItem, so the
// handler does not refer to the model passed to build_menu_bar.
struct Activation {
    MenuItem item;
    std::function<void(const MenuItem&)> on_activate;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
    auto* activation = static_cast<Activation*>(data);
    activation->on_activate(activation->item);
}

// Destroy-notify for the signal connection: it deletes the Activation made in build_item once the
// handler is disconnected, for example when the widget is destroyed.
void free_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

// Standard items other than About and Exit count as edit actions.
bool is_edit_action(const MenuItem& item) {
    return item.kind == MenuItem::Kind::Standard && item.action != StandardAction::About &&
           item.action != StandardAction::Exit;
}

GtkWidget* build_item(const MenuItem& item, GtkAccelGroup* accelerators,
                      const std::function<void(const MenuItem&)>& on_activate) {
    if (item.kind == MenuItem::Kind::Separator) return gtk_separator_menu_item_new();
    GtkWidget* widget = item.kind == MenuItem::Kind::Standard
                            ? gtk_menu_item_new_with_mnemonic(mnemonic_label(item.label).c_str())
                            : gtk_menu_item_new_with_label(item.label.c_str());
    g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate),
                          new Activation{item, on_activate}, free_activation, GConnectFlags(0));

    // An empty or unparsable accelerator text leaves key at 0, and the item then gets no shortcut.
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(accelerator_text(item.accelerator).c_str(), &key, &modifiers);
    if (key == 0) return widget;
    // Edit items only set the text shown on their accel label and add nothing to the group, so the
    // key press is not taken by the menu.
    if (is_edit_action(item)) {
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
    } else {
        gtk_widget_add_accelerator(widget, "activate", accelerators, key, modifiers,
                                   GTK_ACCEL_VISIBLE);
    }
    return widget;
}

}  // namespace

GtkWidget* build_menu_bar(const AppMenu& menu, GtkAccelGroup* accelerators,
                          std::function<void(const MenuItem&)> on_activate) {
    GtkWidget* bar = gtk_menu_bar_new();
    for (const Submenu& submenu : menu) {
        GtkWidget* top = gtk_menu_item_new_with_label(submenu.title.c_str());
        GtkWidget* items = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(items), accelerators);
        for (const MenuItem& item : submenu.items) {
            gtk_menu_shell_append(GTK_MENU_SHELL(items), build_item(item, accelerators, on_activate));
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), items);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    }
    return bar;
}

}  // namespace quillora::gtk
