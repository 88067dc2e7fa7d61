/*
 * Measures text in UTF-16 units, cuts text to a budget on code point boundaries, and hashes text
 * with FNV-1a.
 */
#include "ai/text_budget.h"

#include <cstdint>
#include <cstdio>

#include "text/utf8.h"

namespace quillora {

std::size_t textChars(std::string_view s) { return utf8::utf16Length(s); }

std::string keepStartChars(std::string_view s, std::size_t budget) {
  std::size_t i = 0, count = 0;
  while (i < s.size()) {
    std::size_t j = i;
    char32_t cp = utf8::next(s, j);
    // A code point above U+FFFF counts as two units. With a budget of 1, an emoji at the start
    // gives an empty result.
    std::size_t w = cp > 0xFFFF ? 2 : 1;
    if (count + w > budget) break;
    count += w;
    i = j;
  }
  return std::string(s.substr(0, i));
}

std::string textDigest(std::string_view s) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char ch : s) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace quillora
