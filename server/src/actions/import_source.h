#pragma once
#include <string>
#include <vector>

#include "actions/lang.h"
#include "actions/params.h"
#include "text/import_splitter.h"

namespace quillora {

// The largest Word file an import takes (its base64 text is a third larger and must fit the
// service's request body limit).
constexpr std::size_t kImportDocxBytes = 10u << 20;

// What an import would store, read from the action's parameters: either `content` (the text)
// or `docx` (a Word document's bytes in base64). Both actions that take an import read it
// here, so the preview shows exactly what the import stores.
struct ImportSource {
  ImportedText text;
  std::vector<std::string> firstLines;  // the Word document's first lines (the client has a text's own)
};

// Throws ActionError with a message the writer can act on: too long (with the figure), empty,
// not a Word document, damaged.
ImportSource readImportSource(const Params& p, Lang lang);

// {chapters: [{title, chars}], chars[, firstLines]}: what the preview shows.
json importPreview(const ImportSource& source);

}  // namespace quillora
