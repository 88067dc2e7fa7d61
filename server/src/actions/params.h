#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quillora {

using json = nlohmann::json;

// Typed reads of an action's parameters. Every accessor throws an ActionError naming the
// parameter, so a handler validates everything before it writes anything.
class Params {
 public:
  explicit Params(const json& body) : j_(body) {}

  bool has(const char* name) const { return j_.contains(name) && !j_.at(name).is_null(); }

  // A required, non-empty identifier.
  std::string id(const char* name) const;
  // A required string (may be empty).
  std::string str(const char* name) const;
  std::optional<std::string> optStr(const char* name) const;
  std::optional<bool> optBool(const char* name) const;
  // An optional integer of at least 1.
  std::optional<long long> optPositiveInt(const char* name) const;
  // A required list of identifiers, none repeated.
  std::vector<std::string> idList(const char* name) const;
  // A required title: trimmed, not empty, at most 500 characters.
  std::string title(const char* name) const;

  const json& raw() const { return j_; }

 private:
  const json& j_;
};

}  // namespace quillora
