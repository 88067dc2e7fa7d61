#pragma once
#include <string>

#include "text/export_article.h"

namespace quillora {

// The article as a Word document (Office Open XML): the title, the description, every
// attachment with text under a Heading 1, then each chapter as Heading 1 followed by its lines
// as body paragraphs. `language` ("zh", "en", …) marks the text for spelling and fonts; a font
// for East Asian text is declared so Chinese shows as such in Word. Throws ZipError.
std::string exportDocx(const ExportArticle& a, const ExportLabels& labels, const std::string& language);

}  // namespace quillora
