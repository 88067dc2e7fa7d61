/*
 * Answers the system's preferred languages with the Linux reading of the given environment.
 */
#include "shell/menu_language.h"

namespace quillora {

std::vector<std::string> system_preferred_languages(const EnvLookup& env) {
    return linux_preferred_languages(env);
}

}  // namespace quillora
