/*
 * Builds the SQL for the manuscript search index and queries it. The index is two tables:
 * search_entries names whose text each row is, and the FTS5 table search_text stores that text
 * under a rowid equal to the entry's id. The migration text creates both, adds triggers that keep
 * them in step with the owners' current versions, and fills them from the existing text.
 * rebuildSearchIndex reuses the same create and fill pieces. visitIndexedTexts assembles one of
 * four SELECTs from shared pieces, joining each entry back to its document, chapter and current
 * version.
 */
#include "store/search_index.h"

namespace quillora {

namespace {

// Fills the index from the current versions; the tables must be empty.
constexpr const char* kFill = R"SQL(
INSERT INTO search_entries (kind, owner_id, doc_id)
  SELECT 'paragraph', p.id, p.doc_id FROM paragraphs p
  JOIN paragraph_versions v ON v.id = p.current_draft_id AND v.paragraph_id = p.id;
INSERT INTO search_entries (kind, owner_id, doc_id)
  SELECT 'attachment', a.id, a.doc_id FROM attachments a
  JOIN attachment_versions v ON v.id = a.current_draft_id AND v.attachment_id = a.id;
INSERT INTO search_text (rowid, body)
  SELECT e.id, v.content FROM search_entries e
  JOIN paragraphs p ON p.id = e.owner_id JOIN paragraph_versions v ON v.id = p.current_draft_id;
INSERT INTO search_text (rowid, body)
  SELECT e.id, v.content FROM search_entries e
  JOIN attachments a ON a.id = e.owner_id JOIN attachment_versions v ON v.id = a.current_draft_id;
)SQL";

// The refresh in each trigger drops the owner's row and adds it again from the version now
// current (none when the owner has no current version). A version inserted after its owner
// already points at it (the import writes the paragraph first) refreshes too.
constexpr const char* kSchema = R"SQL(
CREATE TABLE search_entries (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  owner_id TEXT NOT NULL UNIQUE,
  doc_id TEXT NOT NULL
);
CREATE INDEX search_entries_by_doc ON search_entries(doc_id);
)SQL";

// The tokenizer arguments must stay the ones readFolding in index_folding.cpp passes, since the
// service folds its check of a hit the way that tokenizer reports. This one string serves both the
// migration and the rebuild, so the two tables match.
constexpr const char* kCreateText =
    "CREATE VIRTUAL TABLE search_text USING fts5(body, tokenize = 'trigram case_sensitive 0');";

// Each trigger deletes the search_text row before its search_entries row, because the rowid is
// found through the entry; the other order would leave orphaned text. A new entry is added only
// when the version exists and belongs to the owner, and the text insert joins on that entry. IS
// NOT also treats a change to or from NULL as a change.
constexpr const char* kTriggers = R"SQL(
CREATE TRIGGER search_paragraph_current AFTER UPDATE OF current_draft_id ON paragraphs
WHEN OLD.current_draft_id IS NOT NEW.current_draft_id BEGIN
  DELETE FROM search_text WHERE rowid = (SELECT id FROM search_entries WHERE owner_id = NEW.id);
  DELETE FROM search_entries WHERE owner_id = NEW.id;
  INSERT INTO search_entries (kind, owner_id, doc_id)
    SELECT 'paragraph', NEW.id, NEW.doc_id FROM paragraph_versions WHERE id = NEW.current_draft_id AND paragraph_id = NEW.id;
  INSERT INTO search_text (rowid, body)
    SELECT e.id, v.content FROM search_entries e, paragraph_versions v
    WHERE e.owner_id = NEW.id AND v.id = NEW.current_draft_id AND v.paragraph_id = NEW.id;
END;

CREATE TRIGGER search_paragraph_version_added AFTER INSERT ON paragraph_versions
WHEN NEW.id = (SELECT current_draft_id FROM paragraphs WHERE id = NEW.paragraph_id) BEGIN
  DELETE FROM search_text WHERE rowid = (SELECT id FROM search_entries WHERE owner_id = NEW.paragraph_id);
  DELETE FROM search_entries WHERE owner_id = NEW.paragraph_id;
  INSERT INTO search_entries (kind, owner_id, doc_id)
    SELECT 'paragraph', p.id, p.doc_id FROM paragraphs p WHERE p.id = NEW.paragraph_id;
  INSERT INTO search_text (rowid, body)
    SELECT e.id, NEW.content FROM search_entries e WHERE e.owner_id = NEW.paragraph_id;
END;

CREATE TRIGGER search_paragraph_gone AFTER DELETE ON paragraphs BEGIN
  DELETE FROM search_text WHERE rowid = (SELECT id FROM search_entries WHERE owner_id = OLD.id);
  DELETE FROM search_entries WHERE owner_id = OLD.id;
END;

CREATE TRIGGER search_attachment_current AFTER UPDATE OF current_draft_id ON attachments
WHEN OLD.current_draft_id IS NOT NEW.current_draft_id BEGIN
  DELETE FROM search_text WHERE rowid = (SELECT id FROM search_entries WHERE owner_id = NEW.id);
  DELETE FROM search_entries WHERE owner_id = NEW.id;
  INSERT INTO search_entries (kind, owner_id, doc_id)
    SELECT 'attachment', NEW.id, NEW.doc_id FROM attachment_versions WHERE id = NEW.current_draft_id AND attachment_id = NEW.id;
  INSERT INTO search_text (rowid, body)
    SELECT e.id, v.content FROM search_entries e, attachment_versions v
    WHERE e.owner_id = NEW.id AND v.id = NEW.current_draft_id AND v.attachment_id = NEW.id;
END;

CREATE TRIGGER search_attachment_version_added AFTER INSERT ON attachment_versions
WHEN NEW.id = (SELECT current_draft_id FROM attachments WHERE id = NEW.attachment_id) BEGIN
  DELETE FROM search_text WHERE rowid = (SELECT id FROM search_entries WHERE owner_id = NEW.attachment_id);
  DELETE FROM search_entries WHERE owner_id = NEW.attachment_id;
  INSERT INTO search_entries (kind, owner_id, doc_id)
    SELECT 'attachment', a.id, a.doc_id FROM attachments a WHERE a.id = NEW.attachment_id;
  INSERT INTO search_text (rowid, body)
    SELECT e.id, NEW.content FROM search_entries e WHERE e.owner_id = NEW.attachment_id;
END;

CREATE TRIGGER search_attachment_gone AFTER DELETE ON attachments BEGIN
  DELETE FROM search_text WHERE rowid = (SELECT id FROM search_entries WHERE owner_id = OLD.id);
  DELETE FROM search_entries WHERE owner_id = OLD.id;
END;
)SQL";

}  // namespace

const std::string& searchIndexMigration() {
  // The order is schema, FTS table, triggers, fill. The fill reads the new search_entries ids to
  // set search_text rowids, and it writes only to index tables, which carry no triggers.
  static const std::string text = std::string(kSchema) + kCreateText + kTriggers + kFill;
  return text;
}

// After the DELETE, search_entries is empty, so kFill starts entry ids again from 1 and writes
// each text under its entry's id. Both tables being empty is kFill's precondition.
void rebuildSearchIndex(Connection& c) {
  // Deleting the rows of an FTS5 table one by one reads every text again; a new empty table
  // costs nothing. The triggers name the table and find the new one.
  c.exec(std::string("DROP TABLE search_text; DELETE FROM search_entries;") + kCreateText + kFill);
}

std::string ftsPhrase(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Doubling is FTS5's escape for a quote inside a string: he said "hi" becomes "he said
    // ""hi""". Checking single bytes is enough for UTF-8, where a multibyte character never
    // contains the quote byte.
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
  return out;
}

namespace {

// The text comes from the current version (the row the index was made from): reading it from
// the FTS table costs a lookup of its own per row.
constexpr const char* kSelect = R"SQL(
SELECT e.kind, e.owner_id, e.doc_id, d.title,
       COALESCE(p.chapter_id, ''), COALESCE(c.title, ''), COALESCE(p.name, ''),
       COALESCE(a.type, ''), COALESCE(a.name, ''), COALESCE(pv.content, av.content, ''),
       COALESCE(pv.id, av.id, '')
)SQL";
// Each owner join is gated on kind, so only one of p or a is filled on a row, and the other's
// COALESCE columns come out as ''. The inner join to documents drops any entry whose document row
// is missing.
constexpr const char* kJoins = R"SQL(
JOIN documents d ON d.id = e.doc_id
LEFT JOIN paragraphs p ON e.kind = 'paragraph' AND p.id = e.owner_id
LEFT JOIN chapters c ON c.id = p.chapter_id
LEFT JOIN attachments a ON e.kind = 'attachment' AND a.id = e.owner_id
LEFT JOIN paragraph_versions pv ON pv.id = p.current_draft_id
LEFT JOIN attachment_versions av ON av.id = a.current_draft_id
)SQL";
constexpr const char* kOrder = R"SQL(
ORDER BY d.time_updated DESC, d.id, e.kind <> 'attachment', a.type, c.position, p.position
)SQL";

}  // namespace

void visitIndexedTexts(Connection& c, const std::string& docId, const std::string* ftsQuery,
                       const std::string* literal, const std::function<bool(IndexedText&&)>& visit) {
  std::string sql = kSelect;
  if (ftsQuery) {
    sql += "FROM search_text s JOIN search_entries e ON e.id = s.rowid";
    sql += kJoins;
    // An empty docId bound to ?2 makes the first test true, so every article is searched.
    sql += "WHERE search_text MATCH ?1 AND (?2 = '' OR e.doc_id = ?2)";
  } else {
    sql += "FROM search_entries e";
    sql += kJoins;
    sql += "WHERE (?2 = '' OR e.doc_id = ?2)";
  }
  // instr is an exact, case-sensitive test on the current body. It narrows a case-folded FTS hit,
  // or a full scan, to texts holding literal as typed.
  if (literal) sql += " AND instr(COALESCE(pv.content, av.content, ''), ?3) > 0";
  sql += kOrder;
  // The SQL differs with which of ftsQuery and literal are given, so each of the four shapes is
  // cached separately. Parameters are bound only when their placeholder appears.
  auto st = c.prepare(sql);
  if (ftsQuery) st.bind(1, *ftsQuery);
  st.bind(2, docId);
  if (literal) st.bind(3, *literal);
  while (st.step()) {
    // Columns 0 to 10 of kSelect fill IndexedText's fields in their declared order, from kind to
    // versionId.
    IndexedText t{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4),
                  st.text(5), st.text(6), st.text(7), st.text(8), st.text(9), st.text(10)};
    if (!visit(std::move(t))) break;
  }
}

long long paragraphNumber(Connection& c, const std::string& paragraphId) {
  // Counts the paragraphs of the same chapter at or before this one's position, so gaps don't
  // matter: positions 0, 3 and 7 give 1, 2 and 3. An unknown id joins no row and yields 0.
  auto st = c.prepare(
      "SELECT COUNT(*) FROM paragraphs q JOIN paragraphs p ON p.id = ?1 "
      "WHERE q.chapter_id = p.chapter_id AND q.position <= p.position");
  st.bind(1, paragraphId);
  st.step();
  return st.integer(0);
}

}  // namespace quillora
