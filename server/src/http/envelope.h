/*
 * Builds reply bodies: okEnvelope writes {"success":true,"data":…} through appendJson into a
 * buffer reserved from jsonSizeHint, and errorEnvelope dumps an object of success, error and
 * errCode.
 */
#pragma once
#include <nlohmann/json.hpp>

#include <string>

#include "http/json_writer.h"

namespace quillora {

inline std::string okEnvelope(const nlohmann::json& data) {
  std::string out;
  out.reserve(32 + jsonSizeHint(data));
  out += "{\"success\":true,\"data\":";
  appendJson(out, data);
  out += '}';
  return out;
}

inline std::string errorEnvelope(const std::string& message, const std::string& code) {
  return nlohmann::json{{"success", false}, {"error", message}, {"errCode", code}}.dump();
}

}  // namespace quillora
