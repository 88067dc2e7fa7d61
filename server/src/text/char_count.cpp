#include "text/char_count.h"

#include "text/utf8.h"

namespace quillora {

namespace {
bool isSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}
}  // namespace

std::size_t writtenChars(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = utf8::next(text, i);
    if (!isSpace(c)) n += c > 0xFFFF ? 2 : 1;
  }
  return n;
}

}  // namespace quillora
