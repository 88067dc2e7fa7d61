#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace quillora {

// The templates articles are made from, as the client reads them: id, localized name, desc
// and Markdown summary, and the attachment slots in display order.
const nlohmann::json& builtinTemplates();
const nlohmann::json* findTemplate(const std::string& id);

// The template an article was made from; articles without one are novels.
const nlohmann::json* templateOfArticle(const std::string& templateId);

// A localized text ({zh, en} or plain): the `first` language, else the `second`.
std::string localizedText(const nlohmann::json& text, const char* first, const char* second);

}  // namespace quillora
