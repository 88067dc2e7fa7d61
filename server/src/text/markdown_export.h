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

struct ExportLabels {
  std::string attachmentPrefix = "附件：";
};

// The article as one Markdown document: the title, the description as a quote, every
// attachment with text, then each chapter as a heading followed by its paragraphs.
std::string exportMarkdown(const ExportArticle& a, const ExportLabels& labels = {});

// "Content-Disposition" value naming the file after the title, with the UTF-8 name in
// filename*= and a plain ASCII fallback in filename=.
std::string exportDisposition(const std::string& title);

}  // namespace quillora
