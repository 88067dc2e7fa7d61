#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quillora::utf8 {

bool isValid(std::string_view s);

// Length as the web page counts it (UTF-16 code units), so limits agree with the client's.
std::size_t utf16Length(std::string_view s);

// Byte length of the UTF-8 sequence starting with lead byte c (1 for invalid bytes).
inline std::size_t seqLen(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 0x6) return 2;
  if ((c >> 4) == 0xE) return 3;
  if ((c >> 3) == 0x1E) return 4;
  return 1;
}

// Decodes the code point at byte offset i and advances i past it.
char32_t next(std::string_view s, std::size_t& i);

// Appends the UTF-8 encoding of a code point.
void append(std::string& out, char32_t c);

// Largest prefix of s not longer than maxBytes that ends on a character boundary.
std::string_view cutAtBoundary(std::string_view s, std::size_t maxBytes);

}  // namespace quillora::utf8
