#include <windows.h>

#include "shell/menu_language.h"
#include "shell/wide_text.h"

namespace quillora {

// The environment plays no part on Windows: the system keeps the list.
std::vector<std::string> system_preferred_languages(const EnvLookup&) {
    ULONG count = 0;
    ULONG length = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &length) || length == 0) {
        return {};
    }
    std::wstring buffer(length, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &length)) return {};
    // A list of zero-terminated names ending with an empty one.
    std::vector<std::string> languages;
    for (const wchar_t* name = buffer.c_str(); *name != L'\0'; name += wcslen(name) + 1) {
        languages.push_back(utf8_from_wide(name));
    }
    return languages;
}

}  // namespace quillora
