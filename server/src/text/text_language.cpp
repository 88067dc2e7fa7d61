#include "text/text_language.h"

#include "text/utf8.h"

namespace quillora {

std::string textLanguage(std::string_view text) {
  constexpr std::size_t kSample = 64 * 1024;
  if (text.size() > kSample) text = utf8::cutAtBoundary(text, kSample);
  std::size_t han = 0, kana = 0, hangul = 0, latin = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = utf8::next(text, i);
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2FFFF)) ++han;
    else if (c >= 0x3040 && c <= 0x30FF) ++kana;
    else if (c >= 0xAC00 && c <= 0xD7AF) ++hangul;
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++latin;
  }
  // One CJK character carries about as much as a short word of Latin letters.
  const std::size_t cjk = han + kana + hangul;
  if (cjk == 0 || cjk * 4 < latin) return "en";
  if (kana * 10 >= cjk) return "ja";  // Japanese mixes kana into its kanji
  if (hangul > han) return "ko";
  return "zh";
}

}  // namespace quillora
