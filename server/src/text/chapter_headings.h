#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quillora {

struct ChapterHeading {
  std::string title;  // as the chapter is named: the trimmed line, without Markdown's "#"
  // What the heading numbers, in one form whatever the spelling ("Chapter 1", "CHAPTER I" and
  // "Chapter One" all give "chapter#1"), so a table of contents can be matched with the text.
  std::string key;
};

// The heading when the line is a chapter heading: Chinese "第…章/回/节/卷/部" and 楔子, 序章,
// 尾声, 番外 and the like; English "Chapter/Part/Book" with a number in digits, Roman numerals,
// words or "the First", and Prologue/Epilogue; Markdown "#" headings.
std::optional<ChapterHeading> findChapterHeading(std::string_view line);

// Blanks as the import treats them: ASCII blanks, the ideographic space, no-break space, BOM.
bool isBlankChar(char32_t c);
std::string_view trimBlanks(std::string_view s);

}  // namespace quillora
