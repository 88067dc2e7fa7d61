#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>
#include <variant>

namespace quillora {

// Why an action's body cannot be used as its parameters.
enum class BodyFault {
  NotUtf8,
  NotJson,
  NotObject,
  TooDeep,     // nested deeper than the limit
  BadString    // a text with a NUL character or an unpaired surrogate
};

// The parameters of an action: a JSON object (an empty body is an empty object). Depth is
// checked while parsing, so a deeply nested body is never built (nor copied, nor freed by
// recursion); the outermost object is level 1.
std::variant<nlohmann::json, BodyFault> parseActionBody(std::string_view body, std::size_t maxDepth = 64);

}  // namespace quillora
