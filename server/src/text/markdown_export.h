#pragma once
#include <string>

#include "text/export_article.h"

namespace quillora {

// The article as one Markdown document: the title, the description as a quote, every
// attachment with text, then each chapter as a heading followed by its paragraphs.
std::string exportMarkdown(const ExportArticle& a, const ExportLabels& labels = {});

}  // namespace quillora
