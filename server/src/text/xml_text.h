#pragma once
#include <string>
#include <string_view>

namespace quillora {

// Appends text as XML character data or attribute value: markup characters escaped, and the
// characters XML 1.0 forbids (control characters but tab and line breaks, U+FFFE, U+FFFF,
// broken UTF-8) dropped, since one of them makes a whole document unreadable.
void appendXml(std::string& out, std::string_view text);

inline std::string xmlText(std::string_view text) {
  std::string out;
  appendXml(out, text);
  return out;
}

}  // namespace quillora
