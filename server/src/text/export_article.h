#pragma once
#include <string>
#include <vector>

namespace quillora {

struct ExportAttachment {
  std::string label;  // the slot's name in the user's language
  std::string content;
};

struct ExportChapter {
  std::string title;
  std::vector<std::string> paragraphs;  // current text of each paragraph, in order
};

struct ExportArticle {
  std::string title;
  std::string description;
  std::vector<ExportAttachment> attachments;
  std::vector<ExportChapter> chapters;
};

// Texts the exported file adds of its own, in the user's language.
struct ExportLabels {
  std::string attachmentPrefix = "附件：";
  std::string contents = "目录";
  std::string untitled = "未命名";
  // A chapter without a title is named "第 3 章" / "Chapter 3": e-readers need a name.
  std::string untitledChapterBefore = "第 ";
  std::string untitledChapterAfter = " 章";
};

// True when the text holds nothing but blanks and line breaks.
bool isBlank(const std::string& text);

// The non-blank lines of a text, each one a paragraph of a word-processor or e-book file.
std::vector<std::string> textLines(const std::string& text);

}  // namespace quillora
