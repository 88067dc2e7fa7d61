#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace quillora {

// Serialises a reply. Replies are mostly long runs of stored text, and copying those runs
// whole is several times faster than the library's per-character escaping. Invalid UTF-8
// (which the service never stores, but a provider might send) becomes U+FFFD.
void appendJson(std::string& out, const nlohmann::json& value);
std::string toJson(const nlohmann::json& value);
// About the size appendJson will write (a little over for plain text), so a large reply is written
// into one buffer instead of being copied at every doubling.
std::size_t jsonSizeHint(const nlohmann::json& value);

}  // namespace quillora
