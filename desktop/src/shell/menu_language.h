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

}  // namespace quillora
