#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

constexpr std::size_t kImportLimitChars = 100000;
constexpr std::size_t kImportParagraphChars = 1000;

struct ImportedChapter {
  std::string title;
  std::vector<std::string> paragraphs;
};

struct ImportedText {
  std::vector<ImportedChapter> chapters;  // empty when the text holds nothing but blanks
};

// Chapter titles for text that has no heading of its own.
struct ImportTitles {
  std::string beforeFirstHeading = "开篇";
  std::string whole = "正文";
};

// Splits a pasted or imported text into chapters at headings (Chinese "第…章/回/节/卷",
// English "Chapter …", Markdown "#") and each chapter into paragraphs of about
// kImportParagraphChars characters, cut at paragraph, then sentence boundaries and never
// inside a character.
ImportedText splitImportText(std::string_view text, const ImportTitles& titles = {});

// The heading title when the line is a chapter heading, else empty.
std::string headingTitle(std::string_view line);

}  // namespace quillora
