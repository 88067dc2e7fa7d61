#pragma once
// The application menu as data; a backend turns it into native menus.
#include <optional>
#include <string>
#include <vector>

#include "shell/menu_language.h"

namespace quillora {

inline constexpr const char* kOpenSettingsId = "open-settings";
inline constexpr const char* kGoHomeId = "go-home";

// Items the toolkit performs itself; the edit items act on the focused web view.
enum class StandardAction { About, Exit, Undo, Redo, Cut, Copy, Paste, SelectAll };

struct MenuItem {
    enum class Kind { Standard, Command, Separator };
    Kind kind = Kind::Separator;
    // "&" marks the mnemonic letter.
    std::string label;
    StandardAction action = StandardAction::About;  // Kind::Standard only
    std::string id;                                  // Kind::Command only
    // Portable form, "CmdOrCtrl+," or "CmdOrCtrl+Shift+H"; empty when none.
    std::string accelerator;
};

struct Submenu {
    std::string title;
    std::vector<MenuItem> items;
};

using AppMenu = std::vector<Submenu>;

AppMenu build_app_menu(MenuLanguage language);

// The accelerator of a standard item on this platform ("" for About and Exit).
std::string standard_accelerator(StandardAction action);

// The page script a menu command triggers, or nothing for identifiers the shell ignores.
std::optional<std::string> menu_command_script(const std::string& id);

}  // namespace quillora
