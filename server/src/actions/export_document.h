#pragma once
#include <optional>
#include <string>

#include "actions/lang.h"

namespace quillora {

class Database;

enum class ExportFormat { Markdown, Docx, Epub };

// The `format` parameter: "md" when absent, else "md", "docx" or "epub"; throws ActionError.
ExportFormat parseExportFormat(const std::optional<std::string>& format);

struct ExportedFile {
  std::string body;
  std::string contentType;
  std::string disposition;  // Content-Disposition header value
};

// The article as a file of the format, labels in the user's language. Throws ActionError when
// the article does not exist.
ExportedFile exportDocument(Database& db, const std::string& docId, Lang lang, ExportFormat format = ExportFormat::Markdown);

}  // namespace quillora
