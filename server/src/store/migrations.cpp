#include "store/migrations.h"

#include "store/chapter_pass_store.h"
#include "store/search_index.h"
#include "store/writing_history.h"

#include <string>
#include <vector>

namespace quillora {

namespace {

// Append only: a migration that has shipped is never edited, a change is a new entry.
const std::vector<const char*>& migrations() {
  // A function-local static, built once on first call. Entry 3 keeps the c_str() of the static
  // string that searchIndexMigration returns, which lives to the end of the program, so that
  // pointer stays valid. Position here is the schema number: the numbered comment above each entry
  // is its 1-based index, the value written to user_version after it runs.
  static const std::vector<const char*> list = {
      // 1: the writing workspace.
      R"SQL(
CREATE TABLE documents (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  template_id TEXT NOT NULL DEFAULT '',
  time_created TEXT NOT NULL,
  time_updated TEXT NOT NULL
);
CREATE INDEX documents_by_update ON documents(time_updated DESC);

CREATE TABLE chapters (
  id TEXT PRIMARY KEY,
  doc_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  position INTEGER NOT NULL,
  time_created TEXT NOT NULL,
  time_updated TEXT NOT NULL
);
CREATE INDEX chapters_by_doc ON chapters(doc_id, position);

CREATE TABLE paragraphs (
  id TEXT PRIMARY KEY,
  doc_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  chapter_id TEXT NOT NULL REFERENCES chapters(id) ON DELETE CASCADE,
  name TEXT NOT NULL DEFAULT '',
  position INTEGER NOT NULL,
  current_draft_id TEXT NOT NULL DEFAULT '',
  time_created TEXT NOT NULL,
  time_updated TEXT NOT NULL
);
CREATE INDEX paragraphs_by_chapter ON paragraphs(chapter_id, position);
CREATE INDEX paragraphs_by_doc ON paragraphs(doc_id);

CREATE TABLE paragraph_versions (
  id TEXT PRIMARY KEY,
  paragraph_id TEXT NOT NULL REFERENCES paragraphs(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  time_created TEXT NOT NULL
);
CREATE INDEX paragraph_versions_by_paragraph ON paragraph_versions(paragraph_id, time_created DESC);

CREATE TABLE attachments (
  id TEXT PRIMARY KEY,
  doc_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  current_draft_id TEXT NOT NULL DEFAULT '',
  time_created TEXT NOT NULL,
  time_updated TEXT NOT NULL,
  UNIQUE (doc_id, type)
);

CREATE TABLE attachment_versions (
  id TEXT PRIMARY KEY,
  attachment_id TEXT NOT NULL REFERENCES attachments(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  time_created TEXT NOT NULL
);
CREATE INDEX attachment_versions_by_attachment ON attachment_versions(attachment_id, time_created DESC);
)SQL",
      // 2: the review assistant. A conversation is filed under what it discusses; the nullable
      // references let the workspace's own deletes take it (and its turns and answers) along.
      R"SQL(
CREATE TABLE conversations (
  id TEXT PRIMARY KEY,
  doc_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  parent_id TEXT NOT NULL,
  draft_id TEXT NOT NULL DEFAULT '',
  chapter_id TEXT REFERENCES chapters(id) ON DELETE CASCADE,
  paragraph_id TEXT REFERENCES paragraphs(id) ON DELETE CASCADE,
  attachment_id TEXT REFERENCES attachments(id) ON DELETE CASCADE,
  paragraph_version_id TEXT REFERENCES paragraph_versions(id) ON DELETE CASCADE,
  attachment_version_id TEXT REFERENCES attachment_versions(id) ON DELETE CASCADE,
  time_created TEXT NOT NULL
);
CREATE INDEX conversations_by_parent ON conversations(doc_id, parent_id, draft_id, type, time_created);
CREATE INDEX conversations_by_chapter ON conversations(chapter_id);
CREATE INDEX conversations_by_paragraph ON conversations(paragraph_id);
CREATE INDEX conversations_by_attachment ON conversations(attachment_id);
CREATE INDEX conversations_by_paragraph_version ON conversations(paragraph_version_id);
CREATE INDEX conversations_by_attachment_version ON conversations(attachment_version_id);

CREATE TABLE turns (
  id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  question TEXT NOT NULL,
  question_visible INTEGER NOT NULL DEFAULT 1,
  current_answer_index INTEGER NOT NULL DEFAULT 0,
  time_created TEXT NOT NULL
);
CREATE INDEX turns_by_conversation ON turns(conversation_id, time_created);

CREATE TABLE answers (
  id TEXT PRIMARY KEY,
  turn_id TEXT NOT NULL REFERENCES turns(id) ON DELETE CASCADE,
  content TEXT NOT NULL DEFAULT '',
  thinking TEXT NOT NULL DEFAULT '',
  time_created TEXT NOT NULL
);
CREATE INDEX answers_by_turn ON answers(turn_id, time_created);
)SQL",
      // 3: the manuscript search index, filled from the existing text in the same transaction.
      searchIndexMigration().c_str(),
      // 4: unsaved text, one row per paragraph or attachment, going with its target. The
      // version it was typed on tells a stale copy from newer text.
      R"SQL(
CREATE TABLE snapshots (
  id INTEGER PRIMARY KEY,
  doc_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  paragraph_id TEXT REFERENCES paragraphs(id) ON DELETE CASCADE,
  attachment_id TEXT REFERENCES attachments(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  base_version_id TEXT NOT NULL DEFAULT '',
  time_updated TEXT NOT NULL,
  CHECK ((paragraph_id IS NULL) <> (attachment_id IS NULL))
);
CREATE UNIQUE INDEX snapshots_by_paragraph ON snapshots(paragraph_id) WHERE paragraph_id IS NOT NULL;
CREATE UNIQUE INDEX snapshots_by_attachment ON snapshots(attachment_id) WHERE attachment_id IS NOT NULL;
CREATE INDEX snapshots_by_doc ON snapshots(doc_id);
)SQL",
      // 5: the whole-novel review's chapter passes.
      chapterPassMigration(),
      // 6: the sizes of paragraph versions for the writing statistics, and the daily goal.
      writingHistoryMigration().c_str(),
  };
  return list;
}

}  // namespace

// The newest version is the count of entries: with six entries, a fully migrated file has
// user_version 6.
int schemaVersion() { return static_cast<int>(migrations().size()); }

int fileSchemaVersion(Database& db) {
  return db.read([](Connection& c) {
    auto st = c.prepare("PRAGMA user_version");
    st.step();
    return static_cast<int>(st.integer(0));
  });
}

void migrate(Database& db) {
  const auto& list = migrations();
  int current = fileSchemaVersion(db);
  // A number beyond the list means the file was changed by migrations this program does not have,
  // so its tables may not be what the code expects; it is refused before any write touches it.
  if (current > schemaVersion()) {
    throw DbError(SQLITE_ERROR, "the data file was written by a newer version of Quillora (schema " +
                                    std::to_string(current) + ")");
  }
  // Worked case: a file at 3 with six entries runs list[3], list[4] and list[5], leaving
  // user_version at 4, then 5, then 6; a file already at 6 runs nothing. Each step gets its own
  // db.write, so earlier steps stay committed if a later one throws.
  for (int v = current; v < schemaVersion(); ++v) {
    db.write([&](Connection& c) {
      c.exec(list[static_cast<std::size_t>(v)]);
      // Set inside the same IMMEDIATE transaction as the migration's SQL, so a failing migration
      // rolls back with its number unchanged and is tried again on the next run.
      c.exec("PRAGMA user_version=" + std::to_string(v + 1));
    });
  }
}

}  // namespace quillora
