/*
 * Tests how the shell picks the menu language, which language tags it hands the page, the menu
 * tree it builds for each language, which menu ids become page scripts, and how accelerators and
 * mnemonics are rewritten for GTK. env_of turns a map into an EnvLookup, so the Linux environment
 * rules can be tested on any platform. The page-language test links the parts: the first tag
 * handed to the page must map back to the language the menu chose from the same inputs. describe
 * flattens a built menu into one string per submenu, so each language's whole menu is compared at
 * once.
 */
#include "shell/app_menu.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/gtk/gtk_accelerator.h"
#include "shell/menu_language.h"

namespace quillora {
namespace {

// The map is captured by value, so the lookup stays valid after the caller's map is gone. A
// missing name gives nullopt, which is not the same as a name set to "". The empty-value cases
// depend on that difference.
EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// When the preferred list is non-empty, only its first entry counts, matched against "zh" in any
// case. A first entry of "z" or "" gives English even with a Chinese LANG. LANG is read only when
// the list is empty, and nullopt, "" and "C" all give English.
TEST(MenuLanguage, DecidedFromTheFirstPreferredLanguageElseLang) {
    struct Case {
        std::vector<std::string> preferred;
        std::optional<std::string> lang;
        MenuLanguage expected;
    };
    const Case cases[] = {
        {{"zh-TW"}, std::nullopt, MenuLanguage::Chinese},
        {{"ZH-Hans"}, std::nullopt, MenuLanguage::Chinese},
        {{"zH-hant", "en-US"}, std::nullopt, MenuLanguage::Chinese},
        {{"en-US", "zh-CN"}, "zh_CN.UTF-8", MenuLanguage::English},
        {{"z"}, "zh_CN.UTF-8", MenuLanguage::English},
        {{""}, "zh_CN.UTF-8", MenuLanguage::English},
        {{}, "zh_CN.UTF-8", MenuLanguage::Chinese},
        {{}, std::nullopt, MenuLanguage::English},
        {{}, "", MenuLanguage::English},
        {{}, "C", MenuLanguage::English},
    };
    for (const auto& c : cases) {
        // Each case is labelled by its first preferred entry, or by "(none)" for an empty list, so
        // a failure names its input.
        SCOPED_TRACE(c.preferred.empty() ? "(none)" : c.preferred.front());
        EXPECT_EQ(choose_menu_language(c.preferred, c.lang), c.expected);
    }
}

// LANGUAGE is split on colons and its empty pieces are dropped. It outranks LC_ALL, but when
// nothing is left (as with "::") the lookup falls through to LC_ALL, then LC_MESSAGES. An LC_ALL
// set to "" with nothing else gives an empty list.
TEST(MenuLanguage, LinuxPreferenceComesFromLanguageThenLcAllThenLcMessages) {
    EXPECT_EQ(linux_preferred_languages(env_of({{"LANGUAGE", "zh_CN:en"}, {"LC_ALL", "en_US"}})),
              (std::vector<std::string>{"zh_CN", "en"}));
    EXPECT_EQ(linux_preferred_languages(env_of({{"LANGUAGE", "::"}, {"LC_ALL", "en_US"}})),
              (std::vector<std::string>{"en_US"}));
    EXPECT_EQ(linux_preferred_languages(env_of({{"LC_MESSAGES", "zh_TW.UTF-8"}})),
              (std::vector<std::string>{"zh_TW.UTF-8"}));
    EXPECT_TRUE(linux_preferred_languages(env_of({{"LC_ALL", ""}})).empty());

    // This overload reads the environment itself. LANG alone decides only when no higher variable
    // is set: a set LC_ALL wins over it, and an empty environment gives English.
    EXPECT_EQ(choose_menu_language(env_of({{"LANG", "zh_CN.UTF-8"}})), MenuLanguage::Chinese);
    EXPECT_EQ(choose_menu_language(env_of({{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}})),
              MenuLanguage::English);
    EXPECT_EQ(choose_menu_language(env_of({})), MenuLanguage::English);
}

// The Debian package's fault: LANGUAGE chose a Chinese menu while the page followed LANG.
TEST(PageLanguages, FollowTheListTheMenuComesFromAndStartWithTheMenusLanguage) {
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> expected;
    };
    // Tags use hyphens and drop the codeset and modifier, so "zh_TW.UTF-8@radical" becomes
    // "zh-TW". Entries that end up the same are kept once, so "zh_CN" and "zh_CN.UTF-8" give one
    // "zh-CN". The winning variable hides the rest: LANGUAGE or LC_ALL means LANG adds nothing.
    // "C", "C.UTF-8" and "POSIX" stand for "en".
    const Case cases[] = {
        {{{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US.UTF-8"}}, {"zh-CN", "en"}},
        {{{"LANGUAGE", "en_GB:zh_TW"}, {"LANG", "zh_CN.UTF-8"}}, {"en-GB", "zh-TW"}},
        {{{"LC_ALL", "zh_TW.UTF-8@radical"}, {"LANG", "en_US.UTF-8"}}, {"zh-TW"}},
        {{{"LANG", "zh_CN.GB18030"}}, {"zh-CN"}},
        {{{"LANGUAGE", "zh_CN:zh:zh_CN.UTF-8"}}, {"zh-CN", "zh"}},
        // No language named: the menu's English, said to the page too.
        {{{"LANG", "C.UTF-8"}}, {"en"}},
        {{{"LC_ALL", "POSIX"}, {"LANG", "zh_CN.UTF-8"}}, {"en"}},
        {{}, {"en"}},
        // A first entry the menu does not read as a language still leaves the menu's first.
        {{{"LANGUAGE", "C:zh_CN"}}, {"en", "zh-CN"}},
    };
    for (const auto& c : cases) {
        std::string names;
        // The trace label is "NAME=value " pairs, in the map's sorted order.
        for (const auto& [name, value] : c.env) names += name + "=" + value + " ";
        SCOPED_TRACE(names);
        // The Linux lists, on every platform this suite runs on.
        const auto env = env_of(c.env);
        // The same preferred list and LANG value feed both page_languages and
        // choose_menu_language, which is what keeps the page and the menu in step.
        const auto preferred = linux_preferred_languages(env);
        const auto tags = page_languages(preferred, env("LANG"));
        EXPECT_EQ(tags, c.expected);
        // ASSERT ends this case before tags.front() could be read from an empty vector.
        ASSERT_FALSE(tags.empty());
        // The first page tag, read back as a menu language, must equal the menu's own choice.
        EXPECT_EQ(language_from_text(tags.front()), choose_menu_language(preferred, env("LANG")));
    }
}

// Flattens a menu to "title: label[id](accel) | ..." lines, one per submenu.
std::vector<std::string> describe(const AppMenu& menu) {
    std::vector<std::string> lines;
    for (const auto& submenu : menu) {
        std::string line = submenu.title + ":";
        for (const auto& item : submenu.items) {
            // A separator carries no label, id or accelerator, so it prints as "---" alone.
            if (item.kind == MenuItem::Kind::Separator) {
                line += " ---";
                continue;
            }
            line += " " + item.label;
            // Items without an id print no brackets. In the expected lines, only the two page
            // commands carry ids.
            if (!item.id.empty()) line += "[" + item.id + "]";
            if (!item.accelerator.empty()) line += "(" + item.accelerator + ")";
        }
        lines.push_back(line);
    }
    return lines;
}

// Both languages share structure, ids and accelerators. Only the first and third submenu titles
// and the two page-command labels change; the standard items keep their English "&" labels in
// both.
TEST(AppMenu, ChineseAndEnglishDifferOnlyInTheirOwnLabels) {
    EXPECT_EQ(describe(build_app_menu(MenuLanguage::Chinese)),
              (std::vector<std::string>{
                  "澄墨轩: &About 设置…[open-settings](CmdOrCtrl+,) --- &Exit",
                  "编辑: Undo(CmdOrCtrl+Z) Redo(CmdOrCtrl+Y) --- Cu&t(CmdOrCtrl+X) "
                  "&Copy(CmdOrCtrl+C) &Paste(CmdOrCtrl+V) Select &All(CmdOrCtrl+A)",
                  "视图: 回到首页[go-home](CmdOrCtrl+Shift+H)"}));
    EXPECT_EQ(describe(build_app_menu(MenuLanguage::English)),
              (std::vector<std::string>{
                  "Quillora: &About Settings…[open-settings](CmdOrCtrl+,) --- &Exit",
                  "Edit: Undo(CmdOrCtrl+Z) Redo(CmdOrCtrl+Y) --- Cu&t(CmdOrCtrl+X) "
                  "&Copy(CmdOrCtrl+C) &Paste(CmdOrCtrl+V) Select &All(CmdOrCtrl+A)",
                  "View: Back to Home[go-home](CmdOrCtrl+Shift+H)"}));
}

// A script comes only from the exact ids "go-home" and "open-settings", and the match is
// case-sensitive. Each script dispatches a window CustomEvent named "quillora:" plus the id. Any
// other id, including "", gives nullopt.
TEST(AppMenu, OnlyTheTwoCommandsReachThePage) {
    EXPECT_EQ(menu_command_script("go-home"),
              "window.dispatchEvent(new CustomEvent('quillora:go-home'))");
    EXPECT_EQ(menu_command_script("open-settings"),
              "window.dispatchEvent(new CustomEvent('quillora:open-settings'))");
    EXPECT_EQ(menu_command_script("Go-Home"), std::nullopt);
    EXPECT_EQ(menu_command_script(""), std::nullopt);
}

// CmdOrCtrl becomes <Primary>, Shift becomes <Shift>, letters are lowercased and "," becomes
// "comma"; an empty accelerator stays empty. In labels "&" becomes "_", a literal "_" is doubled
// and "&&" collapses to one "&".
TEST(GtkMenuText, AcceleratorsAndMnemonicsInGtkForm) {
    EXPECT_EQ(gtk::accelerator_text("CmdOrCtrl+,"), "<Primary>comma");
    EXPECT_EQ(gtk::accelerator_text("CmdOrCtrl+Shift+H"), "<Primary><Shift>h");
    EXPECT_EQ(gtk::accelerator_text("CmdOrCtrl+Z"), "<Primary>z");
    EXPECT_EQ(gtk::accelerator_text(""), "");
    EXPECT_EQ(gtk::mnemonic_label("Cu&t"), "Cu_t");
    EXPECT_EQ(gtk::mnemonic_label("Select &All"), "Select _All");
    EXPECT_EQ(gtk::mnemonic_label("a_b && c"), "a__b & c");
}

}  // namespace
}  // namespace quillora
