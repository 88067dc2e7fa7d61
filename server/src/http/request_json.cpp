#include "http/request_json.h"

#include "text/utf8.h"

namespace quillora {

using json = nlohmann::json;

std::variant<json, BodyFault> parseActionBody(std::string_view body, std::size_t maxDepth) {
  if (!utf8::isValid(body)) return BodyFault::NotUtf8;
  if (body.empty()) return json::object();
  bool tooDeep = false, badString = false;
  auto hasNul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  // The library reports the depth of a container before entering it: 0 for the outermost.
  json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
    if (tooDeep || badString) return false;
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        static_cast<std::size_t>(depth) >= maxDepth) {
      tooDeep = true;
      return false;
    }
    if ((event == json::parse_event_t::value || event == json::parse_event_t::key) && parsed.is_string() &&
        hasNul(parsed.get_ref<const std::string&>())) {
      badString = true;
      return false;
    }
    return true;
  };
  json parsed;
  try {
    parsed = json::parse(body, check);
  } catch (const json::exception& e) {
    // A \u escape of half a surrogate pair is text no store can hold; anything else the
    // reader refuses (bad syntax, a number too large for any type) is not JSON we take.
    if (std::string_view(e.what()).find("surrogate") != std::string_view::npos) return BodyFault::BadString;
    return BodyFault::NotJson;
  }
  if (tooDeep) return BodyFault::TooDeep;
  if (badString) return BodyFault::BadString;
  if (!parsed.is_object()) return BodyFault::NotObject;
  return parsed;
}

}  // namespace quillora
