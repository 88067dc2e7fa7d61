#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "store/db.h"

namespace quillora {

// The full-text index over the current text of every paragraph and attachment: an FTS5 table
// with the trigram tokenizer (Chinese needs no word splitter) beside a table that says whose
// text each row is. SQLite triggers on the owner and version tables keep it in step, so every
// write path (save, switch, delete, import, cascade) updates it in its own transaction
// without knowing about it.
//
// Schema migration 3; shipped text, so a change to it needs a new migration.
const std::string& searchIndexMigration();

// Empties the index and fills it again from the current versions.
void rebuildSearchIndex(Connection& c);

// The FTS5 query for a literal text: one quoted phrase, so operators, NEAR, column filters and
// wildcards in what the user typed stay plain characters.
std::string ftsPhrase(std::string_view text);

// One indexed text with what the search reply needs to place it.
struct IndexedText {
  std::string kind;  // "paragraph" or "attachment"
  std::string ownerId;
  std::string docId, docTitle;
  std::string chapterId, chapterTitle, paragraphName;  // paragraphs only
  std::string attachmentType, attachmentName;          // attachments only
  std::string body;
  std::string versionId;  // the current version the body was read from
};

// Visits indexed texts in reading order (most recently changed article first; within one,
// attachments, then chapters and paragraphs in their order) until `visit` returns false.
// With an FTS query only the texts it matches are visited; without, every text (the scan of
// queries too short for trigrams), or only those holding the bytes of `literal` when given.
// An empty docId means every article.
void visitIndexedTexts(Connection& c, const std::string& docId, const std::string* ftsQuery,
                       const std::string* literal, const std::function<bool(IndexedText&&)>& visit);

// 1-based place of a paragraph in its chapter, as the outline numbers unnamed paragraphs.
long long paragraphNumber(Connection& c, const std::string& paragraphId);

}  // namespace quillora
