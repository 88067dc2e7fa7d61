#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace quillora {

inline std::string okEnvelope(const nlohmann::json& data) {
  return nlohmann::json{{"success", true}, {"data", data}}.dump();
}

inline std::string errorEnvelope(const std::string& message, const std::string& code) {
  return nlohmann::json{{"success", false}, {"error", message}, {"errCode", code}}.dump();
}

}  // namespace quillora
