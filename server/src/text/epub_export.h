#pragma once
#include <string>

#include "text/export_article.h"

namespace quillora {

struct EpubInfo {
  std::string identifier;  // stays the same for every export of one article
  std::string language;    // "zh", "en", … (textLanguage)
  std::string modified;    // UTC, "2026-12-16T08:00:00Z"
};

// The article as an EPUB 3 book: a front page with the title, the description and the
// attachments, then one XHTML file per chapter, with a navigation document listing every
// chapter. "mimetype" is the first entry, stored uncompressed. Throws ZipError.
std::string exportEpub(const ExportArticle& a, const ExportLabels& labels, const EpubInfo& info);

}  // namespace quillora
