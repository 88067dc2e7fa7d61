#pragma once
// The application menu as a Win32 menu bar and accelerator table.
#include <windows.h>

#include <string>
#include <vector>

#include "shell/app_menu.h"

namespace quillora::win32 {

// "CmdOrCtrl+Shift+H" -> Ctrl+Shift+H as an accelerator entry; false when it names no key
// the shell knows.
bool parse_accelerator(const std::string& portable, ACCEL& out);

// The text Windows shows right-aligned in a menu item: "Ctrl+Shift+H", "Ctrl+,".
std::string accelerator_display(const std::string& portable);

// Menu items get command identifiers from this base upwards, in menu order.
inline constexpr UINT kFirstMenuCommand = 1000;

struct NativeMenu {
    HMENU bar = nullptr;
    HACCEL accelerators = nullptr;
    std::vector<MenuItem> items;  // items[id - kFirstMenuCommand]
};

// Fails with the system's error text when a menu cannot be created.
bool build_native_menu(const AppMenu& menu, NativeMenu& out, std::string& error);

}  // namespace quillora::win32
