/*
 * Counts the non-white-space code points of UTF-8 text, each as its UTF-16 length.
 */
#include "text/char_count.h"

#include "text/utf8.h"

namespace quillora {

namespace {

bool isWhiteSpace(char32_t c) {
  if (c <= 0x20) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::size_t writtenChars(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = utf8::next(s, i);
    // U+1F600 lies above 0xFFFF, so it is a surrogate pair in UTF-16 and counts 2.
    if (!isWhiteSpace(c)) n += c > 0xFFFF ? 2 : 1;
  }
  return n;
}

}  // namespace quillora
