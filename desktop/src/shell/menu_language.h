#pragma once
#include <optional>
#include <string>
#include <vector>

#include "shell/env.h"

namespace quillora {

enum class MenuLanguage { Chinese, English };

// Chinese exactly when the text, ASCII-lower-cased, is at least two characters and starts
// with "zh"; anything else, including no text, is English.
MenuLanguage language_from_text(const std::optional<std::string>& text);

// The first preferred UI language when the system lists any, else LANG.
MenuLanguage choose_menu_language(const std::vector<std::string>& preferred,
                                  const std::optional<std::string>& lang);

// The user's preferred UI languages as Linux lists them: the entries of LANGUAGE (a colon
// separated list), else LC_ALL, else LC_MESSAGES.
std::vector<std::string> linux_preferred_languages(const EnvLookup& env);

// The user's preferred UI languages as the platform lists them (platform code): Linux reads
// the environment, Windows asks GetUserPreferredUILanguages.
std::vector<std::string> system_preferred_languages(const EnvLookup& env);

// The whole decision for this platform.
MenuLanguage choose_menu_language(const EnvLookup& env);

// The web view's preferred languages, as language tags ("zh-CN"), made from the same list
// the menu's language comes from, so that the page and the menu speak the same language:
// the preferred UI languages, else LANG, without "C" and "POSIX"; when the first of them
// would not give the menu's language, that language comes first.
std::vector<std::string> page_languages(const std::vector<std::string>& preferred,
                                        const std::optional<std::string>& lang);
std::vector<std::string> page_languages(const EnvLookup& env);

}  // namespace quillora
