#include "shell/env.h"

#include <cstdlib>

#include "shell/wide_text.h"

namespace quillora {

EnvLookup process_env() {
    return [](const std::string& name) -> std::optional<std::string> {
#ifdef _WIN32
        // The narrow environment is in the ANSI code page; read the wide one. A value that
        // is not valid Unicode counts as unset.
        const wchar_t* wide = _wgetenv(wide_from_utf8(name).c_str());
        if (wide == nullptr) return std::nullopt;
        return strict_utf8_from_wide(wide);
#else
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
#endif
    };
}

std::optional<std::string> non_empty(const EnvLookup& env, const std::string& name) {
    auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace quillora
