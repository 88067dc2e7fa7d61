/*
 * Picks the menu language and the web view's language list from the same inputs: the system's
 * preferred UI languages, else LANG. Both decisions go through language_from_text, so
 * page_languages can compare its first tag with the menu's choice and put the menu's language in
 * front when they differ. The EnvLookup overloads only gather those inputs.
 */
#include "shell/menu_language.h"

#include <algorithm>
#include <sstream>

namespace quillora {

MenuLanguage language_from_text(const std::optional<std::string>& text) {
    // Fewer than two characters cannot hold the prefix, so "z" and an unset value both give
    // English.
    if (!text || text->size() < 2) return MenuLanguage::English;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return (lower((*text)[0]) == 'z' && lower((*text)[1]) == 'h') ? MenuLanguage::Chinese
                                                                   : MenuLanguage::English;
}

MenuLanguage choose_menu_language(const std::vector<std::string>& preferred,
                                  const std::optional<std::string>& lang) {
    // Only the first entry decides, and LANG is ignored whenever the list has any entry; "zh_CN"
    // placed second behind "en_US" still gives English.
    if (!preferred.empty()) return language_from_text(preferred.front());
    return language_from_text(lang);
}

std::vector<std::string> linux_preferred_languages(const EnvLookup& env) {
    std::vector<std::string> list;
    // A LANGUAGE value such as "zh_CN:en::" gives "zh_CN" and "en"; empty entries are skipped, and
    // a value made only of colons falls through to LC_ALL.
    if (auto language = non_empty(env, "LANGUAGE")) {
        std::istringstream parts(*language);
        for (std::string entry; std::getline(parts, entry, ':');) {
            if (!entry.empty()) list.push_back(entry);
        }
        if (!list.empty()) return list;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES"}) {
        // LC_ALL is checked before LC_MESSAGES; only the first one set and not empty is returned,
        // as a one-entry list.
        if (auto value = non_empty(env, name)) return {*value};
    }
    return list;
}

MenuLanguage choose_menu_language(const EnvLookup& env) {
    return choose_menu_language(system_preferred_languages(env), env("LANG"));
}

namespace {

// "zh_CN.UTF-8@pinyin" -> "zh-CN"; a locale that names no language -> nothing.
std::optional<std::string> language_tag(const std::string& locale) {
    // find_first_of returns npos when neither '.' nor '@' occurs, and substr then keeps the whole
    // string.
    std::string tag = locale.substr(0, locale.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") return std::nullopt;
    for (char& c : tag) {
        if (c == '_') c = '-';
    }
    return tag;
}

}  // namespace

std::vector<std::string> page_languages(const std::vector<std::string>& preferred,
                                        const std::optional<std::string>& lang) {
    std::vector<std::string> sources = preferred;
    if (sources.empty() && lang) sources.push_back(*lang);
    std::vector<std::string> tags;
    for (const auto& source : sources) {
        auto tag = language_tag(source);
        // Sources that give the same tag, such as "zh_CN.UTF-8" and "zh_CN", keep only the first.
        if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(*tag);
    }
    const MenuLanguage menu = choose_menu_language(preferred, lang);
    // For example, preferred {"C", "zh_CN"} gives tags {"zh-CN"}. The menu looks only at "C" and
    // gets English, which differs from the first tag's Chinese, so "en" is inserted and the result
    // is {"en", "zh-CN"}.
    if (tags.empty() || language_from_text(tags.front()) != menu) {
        tags.insert(tags.begin(), menu == MenuLanguage::Chinese ? "zh-CN" : "en");
    }
    return tags;
}

std::vector<std::string> page_languages(const EnvLookup& env) {
    return page_languages(system_preferred_languages(env), env("LANG"));
}

}  // namespace quillora
