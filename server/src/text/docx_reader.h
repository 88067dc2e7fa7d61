#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// One paragraph of the document's body, in reading order.
struct DocxParagraph {
  std::string text;      // runs joined; a line break inside the paragraph is "\n", a tab "\t"
  int headingLevel = 0;  // 1 or 2 for a chapter heading (Heading 1/2, 标题 1/2, outline level 1/2), else 0
  bool title = false;    // styled as the document's Title or Subtitle
};

struct DocxText {
  std::vector<DocxParagraph> paragraphs;
};

// Why a file could not be read as a Word document; `kind` lets the caller word the message.
struct DocxError : std::runtime_error {
  enum Kind {
    NotAZip,     // not a zip archive: another format (an old .doc, an encrypted document) or cut short
    Damaged,     // a zip whose entries cannot be inflated
    NoDocument,  // a zip without a Word body (not a .docx)
    BadXml,      // the body's XML is not well-formed; `line` says where
    TooDeep,     // elements nested past kMaxXmlDepth: no real document, a crafted one
    TooLarge,    // more text than the limit, or parts that inflate beyond any real document
    TooManyParagraphs,  // more paragraphs than the limit
  };
  Kind kind;
  std::string part;        // the package part at fault, for BadXml
  unsigned long line = 0;  // its line, for BadXml
  DocxError(Kind k, const std::string& what, std::string p = {}, unsigned long l = 0)
      : std::runtime_error(what), kind(k), part(std::move(p)), line(l) {}
};

// What a reading may hold: bytes of text (paragraph breaks included) and paragraphs (empty
// ones included). Past either the reading stops at once and throws.
struct DocxLimits {
  std::size_t textBytes;
  std::size_t paragraphs;
};

// Reads the body of a .docx (Office Open XML, as Word, WPS and LibreOffice write it): its
// paragraphs in order, tables' cells included. What the writer removed or set aside stays out:
// tracked deletions and moved-away text, earlier formatting kept by change tracking, text
// boxes, and the fallback copies of drawings; footnotes and comments live in parts of their
// own, which are not read. Tracked insertions are kept. Throws DocxError.
DocxText readDocx(std::string_view bytes, const DocxLimits& limits);

}  // namespace quillora
