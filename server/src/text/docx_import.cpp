#include "text/docx_import.h"

#include "text/chapter_headings.h"
#include "text/utf8.h"

namespace quillora {

namespace {

// A chapter title as long as a whole passage is a heading style put on prose by mistake: it
// would make an unusable title, so the paragraph stays text.
constexpr std::size_t kMaxHeadingChars = 500;

bool isHeading(const DocxParagraph& p) {
  if (p.headingLevel == 0 || p.title) return false;
  std::string_view t = trimBlanks(p.text);
  return !t.empty() && utf8::utf16Length(t) <= kMaxHeadingChars;
}

// The heading as a one-line title: a line break inside it becomes a space.
std::string headingText(const DocxParagraph& p) {
  std::string out;
  for (char c : trimBlanks(p.text)) out += (c == '\n' || c == '\t') ? ' ' : c;
  return out;
}

}  // namespace

std::string docxPlainText(const DocxText& doc) {
  std::string out;
  bool first = true;
  for (const auto& p : doc.paragraphs) {
    if (p.title) continue;
    if (!first) out += '\n';
    out += p.text;
    first = false;
  }
  return out;
}

ImportedText splitDocx(const DocxText& doc, const ImportTitles& titles) {
  bool anyHeading = false;
  for (const auto& p : doc.paragraphs) anyHeading = anyHeading || isHeading(p);
  if (!anyHeading) return splitImportText(docxPlainText(doc), titles);

  ImportedText out;
  ImportedChapter opening{titles.beforeFirstHeading, {}, false};
  std::string body;
  bool bodyStarted = false;
  auto flush = [&](ImportedChapter& ch) {
    ch.paragraphs = splitImportParagraphs(body);
    body.clear();
    bodyStarted = false;
  };
  ImportedChapter* current = &opening;
  for (const auto& p : doc.paragraphs) {
    if (p.title) continue;
    if (isHeading(p)) {
      flush(*current);
      if (current == &opening && !opening.paragraphs.empty()) out.chapters.push_back(std::move(opening));
      out.chapters.push_back({headingText(p), {}, true});
      current = &out.chapters.back();
      continue;
    }
    if (bodyStarted) body += '\n';
    body += p.text;
    bodyStarted = true;
  }
  flush(*current);
  return out;
}

}  // namespace quillora
