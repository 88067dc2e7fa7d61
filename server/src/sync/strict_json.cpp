/*
 * Parses untrusted text into one JSON object without exceptions, then reads typed fields from it.
 * Each reader returns null or nothing for a missing field and for a field of another type, so
 * callers test one result per field.
 */
#include "sync/strict_json.h"

namespace quillora::sync {

using json = nlohmann::json;

std::optional<json> parseJsonObject(std::string_view text, int maxDepth) {
  bool tooDeep = false;
  // The library gives the depth of a container before entering it: 0 for the outermost.
  json::parser_callback_t limitDepth = [&](int depth, json::parse_event_t event, json&) {
    // With maxDepth 4, a container opened at depth 4 (the fifth level) sets the flag. Every later
    // event is then refused too, which is why the flag is tested after parsing as well as
    // is_discarded.
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= maxDepth)
      tooDeep = true;
    return !tooDeep;
  };
  json parsed = json::parse(text, limitDepth, /*allow_exceptions=*/false);
  if (tooDeep || parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

namespace {

const json* field(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

const std::string* stringField(const json& object, const char* name) {
  const json* f = field(object, name);
  return f && f->is_string() ? &f->get_ref<const std::string&>() : nullptr;
}

std::optional<std::uint64_t> unsignedField(const json& object, const char* name) {
  const json* f = field(object, name);
  // Negative and fractional numbers fail is_number_unsigned, so -1 reads as missing instead of
  // wrapping.
  if (!f || !f->is_number_unsigned()) return std::nullopt;
  return f->get<std::uint64_t>();
}

const json* objectField(const json& object, const char* name) {
  const json* f = field(object, name);
  return f && f->is_object() ? f : nullptr;
}

const json* arrayField(const json& object, const char* name) {
  const json* f = field(object, name);
  return f && f->is_array() ? f : nullptr;
}

}  // namespace quillora::sync
