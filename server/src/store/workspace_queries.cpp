/*
 * Shared reads and writes over articles (the documents table), chapters, paragraphs, attachments
 * and their version histories. The require* lookups match each id together with its parent ids. On
 * a miss, they re-check one level up, so the outermost missing level is the one reported. The
 * version functions take a VersionTable naming three tables, so one body of SQL serves both
 * paragraphs and attachments. The owner row's current_draft_id is kept in step by createVersion
 * and deleteVersion. Table and column names are concatenated into SQL, so they must be fixed
 * names, never request data.
 */
#include "store/workspace_queries.h"

#include "actions/action_error.h"
#include "util/ids.h"

#include <unordered_set>

namespace quillora {

// Each triple is the version table, its owner column, and the owner table; snapshot queries and
// the version functions below build their SQL from them.
const VersionTable kParagraphVersions{"paragraph_versions", "paragraph_id", "paragraphs"};
const VersionTable kAttachmentVersions{"attachment_versions", "attachment_id", "attachments"};

// Zero rows throws notFound for the article; otherwise the row becomes JSON with camelCase keys.
json requireArticle(Connection& c, const std::string& docId) {
  auto st = c.prepare(
      "SELECT id, title, description, template_id, time_created, time_updated FROM documents WHERE id=?");
  st.bind(1, docId);
  if (!st.step()) throw errors::notFound(errors::kArticle);
  return {{"id", st.text(0)},          {"title", st.text(1)},       {"description", st.text(2)},
          {"templateId", st.text(3)},  {"timeCreated", st.text(4)}, {"timeUpdated", st.text(5)}};
}

// The doc_id condition makes a chapter id from another article count as missing.
json requireChapter(Connection& c, const std::string& docId, const std::string& chapterId) {
  auto st = c.prepare("SELECT id, title, time_created, time_updated FROM chapters WHERE id=? AND doc_id=?");
  st.bind(1, chapterId).bind(2, docId);
  if (!st.step()) {
    requireArticle(c, docId);  // report the article first when it is the one missing
    throw errors::notFound(errors::kChapter);
  }
  return {{"id", st.text(0)}, {"docId", docId}, {"title", st.text(1)}, {"timeCreated", st.text(2)}, {"timeUpdated", st.text(3)}};
}

json requireParagraph(Connection& c, const std::string& docId, const std::string& chapterId,
                      const std::string& paragraphId) {
  auto st = c.prepare(
      "SELECT id, name, current_draft_id, time_created, time_updated FROM paragraphs "
      "WHERE id=? AND chapter_id=? AND doc_id=?");
  st.bind(1, paragraphId).bind(2, chapterId).bind(3, docId);
  // The chapter check runs first, and through it the article check, so a bad chapter id is
  // reported as a missing chapter rather than a missing paragraph.
  if (!st.step()) {
    requireChapter(c, docId, chapterId);
    throw errors::notFound(errors::kParagraph);
  }
  return {{"id", st.text(0)},          {"chapterId", chapterId},   {"name", st.text(1)},
          {"currentDraftId", st.text(2)}, {"timeCreated", st.text(3)}, {"timeUpdated", st.text(4)}};
}

// Attachments are looked up by type within an article, not by id; only the first matching row is
// read.
std::optional<json> findAttachment(Connection& c, const std::string& docId, const std::string& type) {
  auto st = c.prepare(
      "SELECT id, type, name, current_draft_id, time_created, time_updated FROM attachments "
      "WHERE doc_id=? AND type=?");
  st.bind(1, docId).bind(2, type);
  if (!st.step()) return std::nullopt;
  return json{{"id", st.text(0)},          {"type", st.text(1)},        {"name", st.text(2)},
              {"currentDraftId", st.text(3)}, {"timeCreated", st.text(4)}, {"timeUpdated", st.text(5)}};
}

// The article is checked only after a miss, so an existing article without this attachment type
// gives attachment not found.
json requireAttachment(Connection& c, const std::string& docId, const std::string& type) {
  auto a = findAttachment(c, docId, type);
  if (!a) {
    requireArticle(c, docId);
    throw errors::notFound(errors::kAttachment);
  }
  return *a;
}

void touchArticle(Connection& c, const std::string& docId, const std::string& now) {
  c.prepare("UPDATE documents SET time_updated=? WHERE id=?").bind(1, now).bind(2, docId).run();
}

// table and parentCol are spliced into SQL, and paramName only labels the error. An empty parent
// with an empty order passes and updates nothing.
void reorderRows(Connection& c, const char* table, const char* parentCol, const std::string& parentId,
                 const std::vector<std::string>& order, const char* paramName) {
  auto st = c.prepare(std::string("SELECT id FROM ") + table + " WHERE " + parentCol + "=?");
  st.bind(1, parentId);
  std::unordered_set<std::string> existing;
  while (st.step()) existing.insert(st.text(0));
  // idList already refused repeats, so equal sizes plus membership make a permutation.
  if (existing.size() != order.size()) throw errors::notPermutation(paramName);
  for (const auto& id : order)
    if (!existing.count(id)) throw errors::notPermutation(paramName);
  auto upd = c.prepare(std::string("UPDATE ") + table + " SET position=? WHERE id=?");
  // Positions are the indices of the order, 0 to n-1. For example, order [c, a, b] sets c=0, a=1
  // and b=2. reset() lets the single prepared UPDATE be rebound for each row.
  for (std::size_t i = 0; i < order.size(); ++i) {
    upd.bind(1, static_cast<long long>(i)).bind(2, order[i]).run();
    upd.reset();
  }
}

namespace {
// Reads columns 0 to 2 in the id, content, time_created order that both SELECTs in listVersions
// use.
json versionJson(const Stmt& st) {
  return {{"id", st.text(0)}, {"content", st.text(1)}, {"timeCreated", st.text(2)}};
}
}  // namespace

// rowid breaks ties between versions saved at the same time, so the later insert comes first.
json listVersions(Connection& c, const VersionTable& t, const std::string& owner,
                  const std::string& currentId, std::optional<long long> limit) {
  std::string sql = std::string("SELECT id, content, time_created FROM ") + t.versions + " WHERE " +
                    t.ownerCol + "=? ORDER BY time_created DESC, rowid DESC";
  if (limit) sql += " LIMIT ?";
  auto st = c.prepare(sql);
  st.bind(1, owner);
  if (limit) st.bind(2, *limit);
  json out = json::array();
  // An empty currentId counts as already seen, so no extra lookup is made for an owner with no
  // current version.
  bool currentSeen = currentId.empty();
  while (st.step()) {
    if (!currentSeen && st.text(0) == currentId) currentSeen = true;
    out.push_back(versionJson(st));
  }
  // Only a limit can leave the current version out. For example, limit 2 over C, B, A with A
  // current gives [C, B, A]. The owner condition means an id of another owner's version adds
  // nothing.
  if (limit && !currentSeen) {
    auto cur = c.prepare(std::string("SELECT id, content, time_created FROM ") + t.versions +
                         " WHERE id=? AND " + t.ownerCol + "=?");
    cur.bind(1, currentId).bind(2, owner);
    if (cur.step()) out.push_back(versionJson(cur));
  }
  return out;
}

// The new id from newId() becomes current, and the owner's time_updated is set to the same `now`
// as the version's time_created.
json createVersion(Connection& c, const VersionTable& t, const std::string& owner,
                   const std::string& content, const std::string& now) {
  std::string id = newId();
  c.prepare(std::string("INSERT INTO ") + t.versions + " (id, " + t.ownerCol + ", content, time_created) VALUES (?,?,?,?)")
      .bind(1, id).bind(2, owner).bind(3, content).bind(4, now).run();
  c.prepare(std::string("UPDATE ") + t.owners + " SET current_draft_id=?, time_updated=? WHERE id=?")
      .bind(1, id).bind(2, now).bind(3, owner).run();
  return {{"id", id}, {"content", content}, {"timeCreated", now}};
}

// True only when the version exists and belongs to this owner.
bool versionBelongs(Connection& c, const VersionTable& t, const std::string& owner,
                    const std::string& versionId) {
  auto st = c.prepare(std::string("SELECT 1 FROM ") + t.versions + " WHERE id=? AND " + t.ownerCol + "=?");
  st.bind(1, versionId).bind(2, owner);
  return st.step();
}

// changes() after the DELETE tells whether the version existed under this owner; when it did not,
// nothing else is written. For example, deleting current C from C, B, A makes B current, and
// deleting the last version leaves ''. Deleting a non-current version keeps current_draft_id but
// still updates time_updated.
bool deleteVersion(Connection& c, const VersionTable& t, const std::string& owner,
                   const std::string& versionId, const std::string& now) {
  auto del = c.prepare(std::string("DELETE FROM ") + t.versions + " WHERE id=? AND " + t.ownerCol + "=?");
  del.bind(1, versionId).bind(2, owner).run();
  if (c.changes() == 0) return false;
  // The newest remaining version becomes current, the same choice the client makes.
  c.prepare(std::string("UPDATE ") + t.owners + " SET time_updated=?, current_draft_id = CASE WHEN current_draft_id=? THEN "
            "COALESCE((SELECT id FROM " + t.versions + " WHERE " + t.ownerCol + "=? ORDER BY time_created DESC, rowid DESC LIMIT 1), '') "
            "ELSE current_draft_id END WHERE id=?")
      .bind(1, now).bind(2, versionId).bind(3, owner).bind(4, owner).run();
  return true;
}

// An unknown owner gives '', the same as an owner without a current version.
std::string currentVersionId(Connection& c, const VersionTable& t, const std::string& owner) {
  auto st = c.prepare(std::string("SELECT current_draft_id FROM ") + t.owners + " WHERE id=?");
  st.bind(1, owner);
  return st.step() ? st.text(0) : std::string();
}

// An empty currentId returns '' without a query; an id that is not this owner's version also gives
// ''.
std::string currentContent(Connection& c, const VersionTable& t, const std::string& owner,
                           const std::string& currentId) {
  if (currentId.empty()) return {};
  auto st = c.prepare(std::string("SELECT content FROM ") + t.versions + " WHERE id=? AND " + t.ownerCol + "=?");
  st.bind(1, currentId).bind(2, owner);
  return st.step() ? st.text(0) : std::string();
}

}  // namespace quillora
