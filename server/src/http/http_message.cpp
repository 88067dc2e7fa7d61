/*
 * Implements the header list's case-insensitive lookup and replacement, and the two ways a
 * response gets its Content-Type.
 */
#include "http/http_message.h"

#include <algorithm>
#include <cctype>

namespace quillora {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A linear scan in arrival order; the first match wins even when the name repeats.
std::string HttpHeaders::get(std::string_view name) const {
  for (const auto& [n, v] : fields_)
    if (equalsIgnoringCase(n, name)) return v;
  return {};
}

bool HttpHeaders::has(std::string_view name) const { return count(name) > 0; }

std::size_t HttpHeaders::count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(fields_.begin(), fields_.end(), [&](const Field& f) { return equalsIgnoringCase(f.first, name); }));
}

void HttpHeaders::set(std::string name, std::string value) {
  // Every same-name field, in any case, is removed and the new one goes to the end, so set() can
  // move a header's position.
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](const Field& f) { return equalsIgnoringCase(f.first, name); }),
                fields_.end());
  fields_.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::setContent(std::string content, std::string contentType) {
  body = std::move(content);
  headers.set("Content-Type", std::move(contentType));
}

// Only stream and Content-Type change; body is left as it was.
void HttpResponse::setStream(std::string contentType, Producer producer) {
  headers.set("Content-Type", std::move(contentType));
  stream = std::move(producer);
}

}  // namespace quillora
