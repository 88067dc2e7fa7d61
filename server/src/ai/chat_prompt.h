#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace quillora {

using json = nlohmann::json;

// The system message: the editor's voice for the review style, what to look at for this kind
// of review ("fulltext", "chapter", "paragraph", "attachment", "casual"), the stored text under
// review and, when the writer named one, what they want looked at.
std::string systemPrompt(const std::string& style, const std::string& reviewType, const std::string& reviewContext,
                         const json& reviewFocus);

// The messages sent to the provider: the system message, then the client's history and
// question as they came.
json chatMessages(const std::string& system, const json& clientMessages);

}  // namespace quillora
