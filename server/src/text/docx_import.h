#pragma once
#include <string>

#include "text/docx_reader.h"
#include "text/import_splitter.h"

namespace quillora {

// The document's text as one plain text: its body paragraphs, one per line, without the
// Title and Subtitle paragraphs (the name of the work, which the writer gives the article).
std::string docxPlainText(const DocxText& doc);

// Chapters of a Word document: each paragraph with a heading style starts one, titled with its
// text, and the paragraphs up to the next heading are its text, cut into paragraphs as an
// imported text is. Text before the first heading becomes the opening chapter. A document
// without heading styles is split like a plain text, at the chapter headings its lines hold.
ImportedText splitDocx(const DocxText& doc, const ImportTitles& titles = {});

}  // namespace quillora
