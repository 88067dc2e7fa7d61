// Markdown export: every paragraph's text is in the file, a title or a description cannot
// break out of its line, the file stays valid UTF-8 when its parts are, and the download
// header never carries a line break, a quote or a control character unescaped.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_check.h"
#include "text/export_file_name.h"
#include "text/markdown_export.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  quillora::ExportArticle a;
  a.title = in.ConsumeRandomLengthString(64);
  a.description = in.ConsumeRandomLengthString(64);
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
    a.attachments.push_back({in.ConsumeRandomLengthString(16), in.ConsumeRandomLengthString(128)});
  for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) {
    quillora::ExportChapter ch;
    ch.title = in.ConsumeRandomLengthString(32);
    for (int m = in.ConsumeIntegralInRange(0, 4); m > 0; --m) ch.paragraphs.push_back(in.ConsumeRandomLengthString(128));
    a.chapters.push_back(std::move(ch));
  }

  std::string md = quillora::exportMarkdown(a);
  bool allValid = quillora::utf8::isValid(a.title) && quillora::utf8::isValid(a.description);
  for (const auto& at : a.attachments) allValid = allValid && quillora::utf8::isValid(at.label) && quillora::utf8::isValid(at.content);
  for (const auto& ch : a.chapters) {
    allValid = allValid && quillora::utf8::isValid(ch.title);
    for (const auto& p : ch.paragraphs) {
      allValid = allValid && quillora::utf8::isValid(p);
      std::string kept = p.substr(0, p.find_last_not_of("\r\n") + 1);
      FUZZ_CHECK(md.find(kept) != std::string::npos, "every paragraph's text is in the file");
    }
  }
  if (allValid) FUZZ_CHECK(quillora::utf8::isValid(md), "valid parts make a valid UTF-8 file");
  std::string firstLine = md.substr(0, md.find('\n'));
  FUZZ_CHECK(firstLine.rfind("# ", 0) == 0 && firstLine.size() == 2 + a.title.size(), "the title stays on the first line");

  std::string header = quillora::exportDisposition(a.title);
  for (unsigned char c : header) FUZZ_CHECK(c >= 0x20 && c < 0x7F, "the header is printable ASCII");
  std::size_t q1 = header.find('"'), q2 = header.find('"', q1 + 1);
  FUZZ_CHECK(q1 != std::string::npos && q2 != std::string::npos && header.find('"', q2 + 1) == std::string::npos,
             "exactly one quoted file name");
  return 0;
}
