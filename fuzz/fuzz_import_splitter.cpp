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

  // Walking the chapters in order, the titles taken from heading lines and the paragraphs
  // spell the input again, apart from blanks and the Markdown heading marks. (A table of
  // contents stays as text, so which lines are headings is the splitter's decision.)
  auto unmarked = [](std::u32string s) {
    std::erase(s, U'#');
    return s;
  };
  std::u32string got;
  for (const auto& ch : out.chapters) {
    FUZZ_CHECK(quillora::utf8::isValid(ch.title), "chapter title is valid UTF-8");
    if (ch.fromHeading) got += inked(ch.title);
    for (const auto& p : ch.paragraphs) {
      FUZZ_CHECK(quillora::utf8::isValid(p), "paragraph is valid UTF-8");
      FUZZ_CHECK(!inked(p).empty(), "no blank paragraph");
      got += inked(p);
    }
  }
  FUZZ_CHECK(unmarked(got) == unmarked(inked(text)), "every non-blank character of the text comes back, in order");
  return 0;
}
