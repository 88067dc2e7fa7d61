#pragma once
#include <string>
#include <variant>

#include "app/service_app.h"

namespace quillora {

// The options the shell hands over in PORT, HOST and QUILLORA_WEB_ROOT; the text is the
// reason when PORT is not a usable port.
std::variant<AppOptions, std::string> optionsFromEnvironment();

}  // namespace quillora
