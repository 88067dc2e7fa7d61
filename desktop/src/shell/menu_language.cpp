#include "shell/menu_language.h"

#include <sstream>

namespace quillora {

MenuLanguage language_from_text(const std::optional<std::string>& text) {
    if (!text || text->size() < 2) return MenuLanguage::English;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return (lower((*text)[0]) == 'z' && lower((*text)[1]) == 'h') ? MenuLanguage::Chinese
                                                                   : MenuLanguage::English;
}

MenuLanguage choose_menu_language(const std::vector<std::string>& preferred,
                                  const std::optional<std::string>& lang) {
    if (!preferred.empty()) return language_from_text(preferred.front());
    return language_from_text(lang);
}

std::vector<std::string> linux_preferred_languages(const EnvLookup& env) {
    std::vector<std::string> list;
    if (auto language = non_empty(env, "LANGUAGE")) {
        std::istringstream parts(*language);
        for (std::string entry; std::getline(parts, entry, ':');) {
            if (!entry.empty()) list.push_back(entry);
        }
        if (!list.empty()) return list;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES"}) {
        if (auto value = non_empty(env, name)) return {*value};
    }
    return list;
}

MenuLanguage choose_menu_language(const EnvLookup& env) {
    return choose_menu_language(system_preferred_languages(env), env("LANG"));
}

}  // namespace quillora
