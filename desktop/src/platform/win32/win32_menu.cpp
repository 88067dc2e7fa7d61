/*
 * Turns the portable AppMenu into a Win32 menu bar and accelerator table. Each accelerator string
 * such as "CmdOrCtrl+Shift+H" is split on "+". The leading parts become modifier flags and the
 * last part becomes a virtual key. accelerator_display reuses that parse to build the hint text
 * shown after a tab in each item. build_native_menu numbers the non-separator items in menu order
 * from kFirstMenuCommand and keeps them in NativeMenu::items, so a command identifier maps back to
 * its item.
 */
#include "platform/win32/win32_menu.h"

#include <sstream>

#include "platform/win32/win_error.h"
#include "shell/wide_text.h"

namespace quillora::win32 {
namespace {

// Each search starts one past the part's first character, so a leading "+" is kept as the key.
// "Ctrl+Shift+H" gives "Ctrl", "Shift", "H", and "CmdOrCtrl++" gives "CmdOrCtrl", "+". Empty text
// gives no parts. "Ctrl+" gives only "Ctrl", which then fails as a key.
std::vector<std::string> split_plus(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The key itself may be "+", as in "CmdOrCtrl++".
    while (start < text.size()) {
        size_t plus = text.find('+', start + 1);
        if (plus == std::string::npos) plus = text.size();
        parts.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    return parts;
}

// Single letters map to their upper-case code, since Win32 letter keys use upper-case ASCII.
// Digits and upper-case letters are their own codes. "+" and "=" share VK_OEM_PLUS. Function keys
// are "F1" to "F24" in either case: "F12" gives n = 12, so VK_F1 + 11. "F0" and "F25" are refused.
bool virtual_key(const std::string& key, WORD& vk) {
    if (key.size() == 1) {
        const char c = key[0];
        if (c >= 'a' && c <= 'z') return vk = WORD(c - 'a' + 'A'), true;
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return vk = WORD(c), true;
        switch (c) {
            case ',': return vk = VK_OEM_COMMA, true;
            case '.': return vk = VK_OEM_PERIOD, true;
            case '-': return vk = VK_OEM_MINUS, true;
            case '+': case '=': return vk = VK_OEM_PLUS, true;
            default: return false;
        }
    }
    if (key.size() >= 2 && key.size() <= 3 && (key[0] == 'F' || key[0] == 'f')) {
        const int n = std::atoi(key.c_str() + 1);
        if (n >= 1 && n <= 24) return vk = WORD(VK_F1 + n - 1), true;
    }
    return false;
}

}  // namespace

// Every part but the last must be a known modifier; an unknown one fails the whole string.
// CmdOrCtrl means Ctrl here. FVIRTKEY is always set because the key is a virtual-key code. `out`
// is left untouched on failure.
bool parse_accelerator(const std::string& portable, ACCEL& out) {
    // Without this check an empty string would leave `parts` empty, and `parts.back()` below would
    // have no element.
    if (portable.empty()) return false;
    BYTE flags = FVIRTKEY;
    const auto parts = split_plus(portable);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& m = parts[i];
        if (m == "CmdOrCtrl" || m == "CommandOrControl" || m == "Ctrl" || m == "Control") {
            flags |= FCONTROL;
        } else if (m == "Shift") {
            flags |= FSHIFT;
        } else if (m == "Alt") {
            flags |= FALT;
        } else {
            return false;
        }
    }
    WORD vk = 0;
    if (!virtual_key(parts.back(), vk)) return false;
    out.fVirt = flags;
    out.key = vk;
    return true;
}

// Modifiers are written in the fixed order Ctrl, Shift, Alt, whatever order they had in the input:
// "Shift+CmdOrCtrl+h" gives "Ctrl+Shift+H". The key keeps its own spelling, except that a
// lower-case single letter is raised. Unparseable input gives "", so no hint is added.
std::string accelerator_display(const std::string& portable) {
    ACCEL accel{};
    if (!parse_accelerator(portable, accel)) return "";
    std::string text;
    if (accel.fVirt & FCONTROL) text += "Ctrl+";
    if (accel.fVirt & FSHIFT) text += "Shift+";
    if (accel.fVirt & FALT) text += "Alt+";
    const std::string key = split_plus(portable).back();
    text += key.size() == 1 && key[0] >= 'a' && key[0] <= 'z' ? std::string(1, char(key[0] - 32)) : key;
    return text;
}

// Returns at the first failing call with `error` set; handles created up to then stay in `out`.
// With the shell's menu, About gets 1000, Settings 1001 and Exit 1002, because the separator takes
// no identifier.
bool build_native_menu(const AppMenu& menu, NativeMenu& out, std::string& error) {
    out.bar = CreateMenu();
    if (out.bar == nullptr) return error = error_text(GetLastError()), false;
    std::vector<ACCEL> accelerators;
    for (const Submenu& submenu : menu) {
        HMENU popup = CreatePopupMenu();
        if (popup == nullptr) return error = error_text(GetLastError()), false;
        for (const MenuItem& item : submenu.items) {
            if (item.kind == MenuItem::Kind::Separator) {
                AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            // The identifier is computed before the push, so items[id - kFirstMenuCommand] is this
            // item.
            const UINT id = kFirstMenuCommand + static_cast<UINT>(out.items.size());
            out.items.push_back(item);
            std::string label = item.label;
            if (const auto shown = accelerator_display(item.accelerator); !shown.empty()) {
                // Windows right-aligns the text after a tab in a menu item.
                label += "\t" + shown;
            }
            AppendMenuW(popup, MF_STRING, id, wide_from_utf8(label).c_str());
            // The edit items' keys belong to the web view, which handles them itself; only the
            // shell's own commands take their keys from the window.
            ACCEL accel{};
            if (item.kind == MenuItem::Kind::Command && parse_accelerator(item.accelerator, accel)) {
                // The key gets the same identifier as the menu item, so pressing it arrives as the
                // same command as a click.
                accel.cmd = static_cast<WORD>(id);
                accelerators.push_back(accel);
            }
        }
        AppendMenuW(out.bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                    wide_from_utf8(submenu.title).c_str());
    }
    // With no command keys no table is made, and out.accelerators stays null.
    if (!accelerators.empty()) {
        out.accelerators = CreateAcceleratorTableW(accelerators.data(), static_cast<int>(accelerators.size()));
        if (out.accelerators == nullptr) return error = error_text(GetLastError()), false;
    }
    return true;
}

}  // namespace quillora::win32
