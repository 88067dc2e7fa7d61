#pragma once
// Environment access through a function so that the decisions built on it can be tested
// without touching the process environment.
#include <functional>
#include <optional>
#include <string>

namespace quillora {

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Reads the real process environment.
EnvLookup process_env();

// Value of the variable when it is set and not empty.
std::optional<std::string> non_empty(const EnvLookup& env, const std::string& name);

}  // namespace quillora
