#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillora::sync {

// Reading the JSON inside sync files, which may come from anywhere: nothing here throws, and
// a field of the wrong type reads as missing.

// The object the text holds; nothing when the text is not JSON, nests deeper than
// `maxDepth` containers, or holds something other than an object.
std::optional<nlohmann::json> parseJsonObject(std::string_view text, int maxDepth);

const std::string* stringField(const nlohmann::json& object, const char* name);
std::optional<std::uint64_t> unsignedField(const nlohmann::json& object, const char* name);
const nlohmann::json* objectField(const nlohmann::json& object, const char* name);
const nlohmann::json* arrayField(const nlohmann::json& object, const char* name);

}  // namespace quillora::sync
