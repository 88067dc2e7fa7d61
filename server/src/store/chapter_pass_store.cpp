/*
 * Caches the whole-novel review's per-chapter-part results in SQLite as JSON text, looked up by
 * chapter, part, text digest and prompt version; storePass keeps one row per part and prompt
 * version, which passesOf relies on for its one-entry-per-part map.
 */
#include "store/chapter_pass_store.h"

#include "util/clock.h"

namespace quillora {

// Rows go with their document or chapter through the cascading foreign keys; the index serves
// lookups by chapter alone.
const char* chapterPassMigration() {
  return R"SQL(
CREATE TABLE chapter_passes (
  doc_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  chapter_id TEXT NOT NULL REFERENCES chapters(id) ON DELETE CASCADE,
  part INTEGER NOT NULL,
  text_digest TEXT NOT NULL,
  prompt_version TEXT NOT NULL,
  result TEXT NOT NULL,
  time_created TEXT NOT NULL,
  PRIMARY KEY (doc_id, chapter_id, part, text_digest, prompt_version)
);
CREATE INDEX chapter_passes_by_chapter ON chapter_passes(chapter_id);
)SQL";
}

std::optional<json> findPass(Connection& c, const std::string& docId, const PassKey& key) {
  auto st = c.prepare(
      "SELECT result FROM chapter_passes WHERE doc_id=? AND chapter_id=? AND part=? AND text_digest=? AND prompt_version=?");
  st.bind(1, docId).bind(2, key.chapterId).bind(3, key.part).bind(4, key.digest).bind(5, key.promptVersion);
  if (!st.step()) return std::nullopt;
  // Parsed without exceptions, so a stored text that is not JSON reads as a miss rather than an
  // error.
  json j = json::parse(st.text(0), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::map<std::pair<std::string, int>, std::pair<std::string, json>> passesOf(Connection& c, const std::string& docId,
                                                                             const std::string& promptVersion) {
  std::map<std::pair<std::string, int>, std::pair<std::string, json>> out;
  auto st = c.prepare("SELECT chapter_id, part, text_digest, result FROM chapter_passes WHERE doc_id=? AND prompt_version=?");
  st.bind(1, docId).bind(2, promptVersion);
  while (st.step()) {
    json j = json::parse(st.text(3), nullptr, false);
    // Unparsable rows are skipped, so the map may lack parts that have rows.
    if (j.is_discarded()) continue;
    out[{st.text(0), static_cast<int>(st.integer(1))}] = {st.text(2), std::move(j)};
  }
  return out;
}

void storePass(Connection& c, const std::string& docId, const PassKey& key, const json& result) {
  // The delete ignores the digest, so a pass made for an older text of the part goes too before
  // the new one is written.
  auto del = c.prepare("DELETE FROM chapter_passes WHERE doc_id=? AND chapter_id=? AND part=? AND prompt_version=?");
  del.bind(1, docId).bind(2, key.chapterId).bind(3, key.part).bind(4, key.promptVersion);
  del.run();
  auto ins = c.prepare(
      "INSERT INTO chapter_passes (doc_id, chapter_id, part, text_digest, prompt_version, result, time_created) "
      "VALUES (?,?,?,?,?,?,?)");
  ins.bind(1, docId).bind(2, key.chapterId).bind(3, key.part).bind(4, key.digest).bind(5, key.promptVersion);
  // dump's replace handler puts U+FFFD for invalid UTF-8 instead of throwing, and -1 gives compact
  // text.
  ins.bind(6, result.dump(-1, ' ', false, json::error_handler_t::replace)).bind(7, nowIso());
  ins.run();
}

}  // namespace quillora
