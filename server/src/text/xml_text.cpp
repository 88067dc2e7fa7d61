/*
 * Copies text into XML one character at a time, escaping the five markup characters as entities
 * and dropping what XML 1.0 cannot carry.
 */
#include "text/xml_text.h"

#include "text/utf8.h"

namespace quillora {

void appendXml(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
          // Control characters other than tab, line feed and carriage return are dropped without a
          // trace.
          if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    std::size_t len = utf8::seqLen(c);
    std::string_view seq = text.substr(i, len);
    // Bad bytes are skipped one at a time: a stray continuation byte, an invalid lead byte, a
    // sequence cut off by the end, or one that isValid rejects (overlong or surrogate). For
    // example, C3 41 drops C3 and keeps "A".
    if (len == 1 || seq.size() < len || !utf8::isValid(seq)) {
      ++i;
      continue;
    }
    bool nonCharacter = seq == "\xEF\xBF\xBE" || seq == "\xEF\xBF\xBF";  // U+FFFE, U+FFFF
    if (!nonCharacter) out.append(seq);
    i += len;
  }
}

}  // namespace quillora
