// Import: whatever the text, every character that is not blank comes back, in order, either
// in a paragraph or in a chapter title taken from a heading line; nothing is cut inside a
// character.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/import_splitter.h"
#include "text/utf8.h"

namespace {

bool isBlank(char32_t c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n' || c == 0x3000 || c == 0xA0 ||
         c == 0xFEFF;
}

std::u32string inked(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = quillora::utf8::next(s, i);
    if (!isBlank(c)) out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!quillora::utf8::isValid(text)) return 0;  // the action refuses such bodies first
  quillora::ImportedText out = quillora::splitImportText(text, {"BEFORE", "WHOLE"});

  // The input without its heading lines (their titles are checked apart).
  std::u32string expected;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find_first_of("\r\n", pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    if (quillora::headingTitle(line).empty()) expected += inked(line);
  }
  std::u32string got;
  for (const auto& ch : out.chapters) {
    FUZZ_CHECK(quillora::utf8::isValid(ch.title), "chapter title is valid UTF-8");
    for (const auto& p : ch.paragraphs) {
      FUZZ_CHECK(quillora::utf8::isValid(p), "paragraph is valid UTF-8");
      FUZZ_CHECK(!inked(p).empty(), "no blank paragraph");
      got += inked(p);
    }
  }
  FUZZ_CHECK(got == expected, "every non-blank character of the text reaches a paragraph, in order");
  return 0;
}
