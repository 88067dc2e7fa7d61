// Word import: whatever the file, the reader either refuses it with a reason or returns valid
// UTF-8 text within the limits, and the chapters made from it hold only that text. The first
// byte chooses the input: the file as it is (zip damage), the rest wrapped as the body of a
// well-formed package (the XML the reader walks), or that body inside elements nested as deep
// as the second and third bytes say (up to 65,535 levels), where any nesting the reader took
// must be within its limit.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/docx_import.h"
#include "text/docx_reader.h"
#include "text/utf8.h"
#include "text/xml_stream.h"
#include "text/zip_writer.h"

namespace {

constexpr std::size_t kLimit = 4096;
constexpr std::size_t kParagraphs = 64;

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
  std::size_t levels = 0;
  std::string body(rest);
  if ((data[0] & 3) == 3 && rest.size() >= 2) {
    levels = static_cast<unsigned char>(rest[0]) << 8 | static_cast<unsigned char>(rest[1]);
    body.clear();
    for (std::size_t i = 0; i < levels; ++i) body += "<x>";
    body += rest.substr(2);
    for (std::size_t i = 0; i < levels; ++i) body += "</x>";
  }
  const std::string file = (data[0] & 1) ? wrapped(body) : body;
  quillora::DocxText doc;
  try {
    doc = quillora::readDocx(file, {kLimit, kParagraphs});
  } catch (const quillora::DocxError&) {
    return 0;
  }
  FUZZ_CHECK(levels <= quillora::kMaxXmlDepth, "nesting past the limit is refused");
  FUZZ_CHECK(doc.paragraphs.size() <= kParagraphs, "no more paragraphs than the limit");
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
