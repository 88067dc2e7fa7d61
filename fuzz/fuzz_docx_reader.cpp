// Word import: whatever the file, the reader either refuses it with a reason or returns valid
// UTF-8 text within the limit, and the chapters made from it hold only that text. The first
// byte chooses the input: the file as it is (zip damage), or the rest wrapped as the body of
// a well-formed package (the XML the reader walks).
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/docx_import.h"
#include "text/docx_reader.h"
#include "text/utf8.h"
#include "text/zip_writer.h"

namespace {

constexpr std::size_t kLimit = 4096;

std::string wrapped(std::string_view body) {
  quillora::ZipWriter zip;
  zip.add("word/document.xml", std::string(body));
  zip.add("word/styles.xml",
          "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:style w:type=\"paragraph\" w:styleId=\"H\"><w:name w:val=\"heading 1\"/></w:style></w:styles>");
  return zip.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string file = (data[0] & 1) ? wrapped(rest) : std::string(rest);
  quillora::DocxText doc;
  try {
    doc = quillora::readDocx(file, kLimit);
  } catch (const quillora::DocxError&) {
    return 0;
  }
  std::size_t total = 0;
  for (const auto& p : doc.paragraphs) {
    FUZZ_CHECK(quillora::utf8::isValid(p.text), "paragraph text is valid UTF-8");
    FUZZ_CHECK(p.headingLevel >= 0 && p.headingLevel <= 2, "heading level is 0, 1 or 2");
    total += p.text.size();
  }
  FUZZ_CHECK(total <= kLimit, "no more text than the limit");
  quillora::ImportedText chapters = quillora::splitDocx(doc);
  std::size_t kept = 0;
  for (const auto& ch : chapters.chapters)
    for (const auto& para : ch.paragraphs) kept += para.size();
  // Paragraphs that the splitter keeps together still hold the line break between them.
  FUZZ_CHECK(kept <= total + doc.paragraphs.size(), "the chapters hold only the document's text");
  return 0;
}
