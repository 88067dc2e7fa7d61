#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace quillora {

// The templates articles are made from, as the client reads them: id, localized name, desc
// and Markdown summary, and the attachment slots in display order.
const nlohmann::json& builtinTemplates();
const nlohmann::json* findTemplate(const std::string& id);

}  // namespace quillora
