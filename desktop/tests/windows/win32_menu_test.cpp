/*
 * Checks that portable strings such as "CmdOrCtrl+Shift+H" parse into Ctrl-based ACCEL entries and
 * display text, and that invalid strings give false and empty text. Also checks that the Chinese
 * app menu builds a bar of three submenus, whose command ids index back into menu.items and whose
 * accelerator table holds only the shell's own commands.
 */
#include "platform/win32/win32_menu.h"

#include <gtest/gtest.h>

namespace quillora::win32 {
namespace {

TEST(Win32Accelerators, PortableFormsBecomeCtrlChords) {
    struct Case {
        const char* portable;
        BYTE flags;
        WORD key;
        const char* shown;
    };
    const Case cases[] = {
        {"CmdOrCtrl+,", FVIRTKEY | FCONTROL, VK_OEM_COMMA, "Ctrl+,"},
        {"CmdOrCtrl+Shift+H", FVIRTKEY | FCONTROL | FSHIFT, 'H', "Ctrl+Shift+H"},
        {"CmdOrCtrl+z", FVIRTKEY | FCONTROL, 'Z', "Ctrl+Z"},
        {"CmdOrCtrl++", FVIRTKEY | FCONTROL, VK_OEM_PLUS, "Ctrl++"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portable);
        ACCEL accel{};
        ASSERT_TRUE(parse_accelerator(c.portable, accel));
        EXPECT_EQ(accel.fVirt, c.flags);
        EXPECT_EQ(accel.key, c.key);
        EXPECT_EQ(accelerator_display(c.portable), c.shown);
    }
    ACCEL unused{};
    // The rejected forms cover an empty string, no key after the plus sign, an unknown modifier,
    // and a named key the parser does not accept.
    for (const char* bad : {"", "CmdOrCtrl+", "Hyper+K", "CmdOrCtrl+Escape"}) {
        EXPECT_FALSE(parse_accelerator(bad, unused)) << bad;
        EXPECT_EQ(accelerator_display(bad), "") << bad;
    }
}

// Reads up to 127 characters plus the terminator. If the position has no item, the zeroed buffer
// is returned, which is empty text.
std::wstring item_text(HMENU menu, int position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
}

// The Chinese menu keeps the standard items' own labels and mnemonics; only the shell's
// commands take their keys from the window's table.
TEST(Win32Menu, BarHoldsTheThreeSubmenusWithLabelsKeysAndCommandIds) {
    NativeMenu menu;
    std::string error;
    ASSERT_TRUE(build_native_menu(build_app_menu(MenuLanguage::Chinese), menu, error)) << error;
    ASSERT_EQ(GetMenuItemCount(menu.bar), 3);
    EXPECT_EQ(item_text(menu.bar, 0), L"澄墨轩");
    EXPECT_EQ(item_text(menu.bar, 1), L"编辑");
    EXPECT_EQ(item_text(menu.bar, 2), L"视图");

    HMENU app = GetSubMenu(menu.bar, 0);
    ASSERT_EQ(GetMenuItemCount(app), 4);
    EXPECT_EQ(item_text(app, 0), L"&About");
    EXPECT_EQ(item_text(app, 1), L"设置…\tCtrl+,");
    EXPECT_EQ(GetMenuState(app, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(item_text(app, 3), L"&Exit");
    HMENU edit = GetSubMenu(menu.bar, 1);
    EXPECT_EQ(item_text(edit, 0), L"Undo\tCtrl+Z");
    EXPECT_EQ(item_text(edit, 3), L"Cu&t\tCtrl+X");
    EXPECT_EQ(item_text(edit, 6), L"Select &All\tCtrl+A");
    EXPECT_EQ(item_text(GetSubMenu(menu.bar, 2), 0), L"回到首页\tCtrl+Shift+H");

    // The command id of each item leads back to it.
    const UINT settings_id = GetMenuItemID(app, 1);
    // Command ids start at kFirstMenuCommand, so subtracting it gives the index into menu.items.
    // For example, id kFirstMenuCommand + 1 maps to items[1].
    ASSERT_GE(settings_id, kFirstMenuCommand);
    EXPECT_EQ(menu.items[settings_id - kFirstMenuCommand].id, kOpenSettingsId);

    ASSERT_NE(menu.accelerators, nullptr);
    ACCEL table[8];
    const int count = CopyAcceleratorTableW(menu.accelerators, table, 8);
    // Only Settings and Go Home are in the table. The edit items show keys such as Ctrl+Z in their
    // text but have no table entries.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(menu.items[table[0].cmd - kFirstMenuCommand].id, kOpenSettingsId);
    EXPECT_EQ(menu.items[table[1].cmd - kFirstMenuCommand].id, kGoHomeId);
    // The test owns both handles and frees the table and the menu bar itself.
    DestroyAcceleratorTable(menu.accelerators);
    DestroyMenu(menu.bar);
}

}  // namespace
}  // namespace quillora::win32
