/*
 * Describes the platform-neutral menu as data: an app menu, an Edit menu and a View menu, titled
 * in Chinese or English. The helper functions fill one MenuItem per kind. Standard items take
 * their keys from standard_accelerator. Command items carry an identifier that menu_command_script
 * maps to a page event.
 */
#include "shell/app_menu.h"

namespace quillora {
namespace {

MenuItem standard(StandardAction action, const char* label) {
    MenuItem item;
    item.kind = MenuItem::Kind::Standard;
    item.action = action;
    item.label = label;
    item.accelerator = standard_accelerator(action);
    return item;
}

MenuItem command(const char* id, const char* label, const char* accelerator) {
    MenuItem item;
    item.kind = MenuItem::Kind::Command;
    item.id = id;
    item.label = label;
    item.accelerator = accelerator;
    return item;
}

// A default MenuItem is a separator because Kind defaults to Separator.
MenuItem separator() { return MenuItem{}; }

}  // namespace

// The edit actions get the usual Ctrl keys. About and Exit get "", which parse_accelerator
// refuses, so they show no hint.
std::string standard_accelerator(StandardAction action) {
    switch (action) {
        case StandardAction::Undo: return "CmdOrCtrl+Z";
        case StandardAction::Redo: return "CmdOrCtrl+Y";
        case StandardAction::Cut: return "CmdOrCtrl+X";
        case StandardAction::Copy: return "CmdOrCtrl+C";
        case StandardAction::Paste: return "CmdOrCtrl+V";
        case StandardAction::SelectAll: return "CmdOrCtrl+A";
        case StandardAction::About:
        case StandardAction::Exit: return "";
    }
    // Reached only for a value outside the enum.
    return "";
}

AppMenu build_app_menu(MenuLanguage language) {
    // Any language other than Chinese gets the English titles.
    const bool zh = language == MenuLanguage::Chinese;
    // The standard items keep the toolkit's own labels in both languages.
    return {
        {zh ? "澄墨轩" : "Quillora",
         {standard(StandardAction::About, "&About"),
          command(kOpenSettingsId, zh ? "设置…" : "Settings…", "CmdOrCtrl+,"), separator(),
          standard(StandardAction::Exit, "&Exit")}},
        {zh ? "编辑" : "Edit",
         {standard(StandardAction::Undo, "Undo"), standard(StandardAction::Redo, "Redo"),
          separator(), standard(StandardAction::Cut, "Cu&t"),
          standard(StandardAction::Copy, "&Copy"), standard(StandardAction::Paste, "&Paste"),
          standard(StandardAction::SelectAll, "Select &All")}},
        {zh ? "视图" : "View",
         {command(kGoHomeId, zh ? "回到首页" : "Back to Home", "CmdOrCtrl+Shift+H")}},
    };
}

// An identifier not listed here yields nothing, so the caller runs no script.
std::optional<std::string> menu_command_script(const std::string& id) {
    if (id == kGoHomeId) return "window.dispatchEvent(new CustomEvent('quillora:go-home'))";
    if (id == kOpenSettingsId) {
        return "window.dispatchEvent(new CustomEvent('quillora:open-settings'))";
    }
    return std::nullopt;
}

}  // namespace quillora
