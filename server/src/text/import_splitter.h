#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

constexpr std::size_t kImportParagraphChars = 1000;

struct ImportedChapter {
  std::string title;
  std::vector<std::string> paragraphs;
  bool fromHeading = true;  // false: the title is one of ImportTitles, not a line of the text
};

struct ImportedText {
  std::vector<ImportedChapter> chapters;  // empty when the text holds nothing but blanks
};

// Chapter titles for text that has no heading of its own, in the user's language.
struct ImportTitles {
  std::string beforeFirstHeading = "开篇";
  std::string whole = "正文";
};

// Splits a pasted or imported text into chapters at headings (see chapter_headings.h) and each
// chapter into paragraphs of at most kImportParagraphChars characters. Cuts fall at the
// writer's paragraph ends (blank lines, then lines that end a sentence or precede an indented
// one), else at sentence ends, else at line breaks or spaces, and only as a last resort inside
// a run of text; never inside a character. Line breaks inside a paragraph stay as they were
// (CR LF becomes LF). A table of contents at the top stays text instead of becoming empty
// chapters. Apart from blanks at the cut points, the chapter titles and paragraphs together
// hold the whole text.
ImportedText splitImportText(std::string_view text, const ImportTitles& titles = {});

// One chapter's text (without its heading) cut into paragraphs the way splitImportText cuts
// each chapter, for texts whose chapters are already known.
std::vector<std::string> splitImportParagraphs(std::string_view body);

// The heading title when the line is a chapter heading, else empty.
std::string headingTitle(std::string_view line);

}  // namespace quillora
