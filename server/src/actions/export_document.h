#pragma once
#include <string>

#include "actions/lang.h"

namespace quillora {

class Database;

struct ExportedFile {
  std::string markdown;
  std::string disposition;  // Content-Disposition header value
};

// The article as a Markdown file, labels in the user's language. Throws ActionError when the
// article does not exist.
ExportedFile exportDocument(Database& db, const std::string& docId, Lang lang);

}  // namespace quillora
