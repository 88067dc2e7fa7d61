/*
 * Reads an article's chapters, paragraphs, attachments and versions from SQLite into JSON records
 * for the list actions and the whole-article load. paragraphRow gives paragraph records one shape
 * for listParagraphs and paragraphsByChapter. The version readers build their SQL from a
 * VersionTable's table and column names. addCurrentDrafts and attachmentDraftsByType turn the
 * version readers' maps into the boot reply.
 */
#include "store/article_contents.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quillora {

namespace {

// Columns 0 to 4 must be id, name, current draft, created and updated in that order; both
// paragraph queries select them so.
json paragraphRow(const Stmt& st, std::string chapterId) {
  return {{"id", st.text(0)},           {"chapterId", std::move(chapterId)}, {"name", st.text(1)},
          {"currentDraftId", st.text(2)}, {"timeCreated", st.text(3)},       {"timeUpdated", st.text(4)}};
}

}  // namespace

json listChapters(Connection& c, const std::string& docId) {
  auto st = c.prepare(
      "SELECT id, title, time_created, time_updated FROM chapters WHERE doc_id=? ORDER BY position, rowid");
  st.bind(1, docId);
  json out = json::array();
  while (st.step())
    out.push_back({{"id", st.text(0)}, {"docId", docId}, {"title", st.text(1)},
                   {"timeCreated", st.text(2)}, {"timeUpdated", st.text(3)}});
  return out;
}

json listParagraphs(Connection& c, const std::string& chapterId) {
  auto st = c.prepare(
      "SELECT id, name, current_draft_id, time_created, time_updated FROM paragraphs "
      "WHERE chapter_id=? ORDER BY position, rowid");
  st.bind(1, chapterId);
  json out = json::array();
  while (st.step()) out.push_back(paragraphRow(st, chapterId));
  return out;
}

json listAttachments(Connection& c, const std::string& docId) {
  // Attachments follow creation time, not a position.
  auto st = c.prepare(
      "SELECT id, type, name, current_draft_id, time_created, time_updated FROM attachments "
      "WHERE doc_id=? ORDER BY time_created, rowid");
  st.bind(1, docId);
  json out = json::array();
  while (st.step())
    out.push_back({{"id", st.text(0)}, {"type", st.text(1)}, {"name", st.text(2)},
                   {"currentDraftId", st.text(3)}, {"timeCreated", st.text(4)}, {"timeUpdated", st.text(5)}});
  return out;
}

json paragraphsByChapter(Connection& c, const std::string& docId, const json& chapters) {
  json out = json::object();
  // Seeded from the chapter list so empty chapters still appear, and the keys fix which chapters
  // are accepted.
  for (const auto& ch : chapters) out[ch["id"].get<std::string>()] = json::array();
  auto st = c.prepare(
      "SELECT id, name, current_draft_id, time_created, time_updated, chapter_id FROM paragraphs "
      "WHERE doc_id=? ORDER BY chapter_id, position, rowid");
  st.bind(1, docId);
  while (st.step()) {
    std::string chapterId = st.text(5);
    auto it = out.find(chapterId);
    // A paragraph whose chapter is not in `chapters` is dropped.
    if (it != out.end()) it->push_back(paragraphRow(st, std::move(chapterId)));
  }
  return out;
}

std::unordered_map<std::string, json> firstVersionPages(Connection& c, const VersionTable& t,
                                                        const std::string& docId, long long limit) {
  // Ranks are computed on the (owner, time) index alone; only the rows that make the window
  // are then read with their text. The current version rides along when ranked past it.
  const std::string owners = t.owners, versions = t.versions, ownerCol = t.ownerCol;
  // The inner query numbers each owner's versions newest first (ties by rowid) and flags the one
  // its owner names as current; the outer join fetches text only for ranks within limit or the
  // flagged row.
  auto st = c.prepare(
      "SELECT v.id, v.content, v.time_created, v." + ownerCol + ", r.rn FROM ("
      "  SELECT x.rowid AS vrow, o.current_draft_id = x.id AS cur,"
      "         ROW_NUMBER() OVER (PARTITION BY x." + ownerCol + " ORDER BY x.time_created DESC, x.rowid DESC) AS rn"
      "  FROM " + owners + " o JOIN " + versions + " x ON x." + ownerCol + " = o.id WHERE o.doc_id = ?"
      ") r JOIN " + versions + " v ON v.rowid = r.vrow WHERE r.rn <= ? OR r.cur");
  st.bind(1, docId).bind(2, limit);
  struct Row {
    long long rank;
    json version;
  };
  std::unordered_map<std::string, std::vector<Row>> rows;
  while (st.step())
    rows[st.text(3)].push_back({st.integer(4), {{"id", st.text(0)}, {"content", st.text(1)}, {"timeCreated", st.text(2)}}});
  std::unordered_map<std::string, json> out;
  out.reserve(rows.size());
  for (auto& [owner, list] : rows) {
    // Sorting by rank restores newest first: with limit 6 and the current version ranked 8, the
    // page holds ranks 1 to 6 then 8, seven items.
    std::sort(list.begin(), list.end(), [](const Row& a, const Row& b) { return a.rank < b.rank; });
    json page = json::array();
    for (auto& r : list) page.push_back(std::move(r.version));
    out.emplace(owner, std::move(page));
  }
  return out;
}

namespace {

// `ownerFilter` is a column of the owners' table, always one of ours, never a caller's text.
CurrentVersions currentVersionsWhere(Connection& c, const VersionTable& t, const char* ownerFilter, const std::string& value) {
  // The count runs on the (owner, time) index; only the current row is read with its text.
  const std::string owners = t.owners, versions = t.versions, ownerCol = t.ownerCol;
  // The LEFT JOIN keeps owners with no current version, and the extra owner match ignores a
  // current id that names another owner's version; the subquery counts 0 for an owner without
  // versions.
  auto st = c.prepare("SELECT o.id, v.id, v.content, v.time_created,"
                      "       (SELECT count(*) FROM " + versions + " x WHERE x." + ownerCol + " = o.id)"
                      " FROM " + owners + " o LEFT JOIN " + versions + " v ON v.id = o.current_draft_id"
                      "   AND v." + ownerCol + " = o.id"
                      " WHERE o." + std::string(ownerFilter) + " = ?");
  st.bind(1, value);
  CurrentVersions out;
  while (st.step()) {
    std::string owner = st.text(0);
    out.counts[owner] = st.integer(4);
    // A null version id means no current version: the owner is counted but gets no entry in
    // current.
    if (!st.isNull(1))
      out.current.emplace(std::move(owner), json{{"id", st.text(1)}, {"content", st.text(2)}, {"timeCreated", st.text(3)}});
  }
  return out;
}

}  // namespace

CurrentVersions currentVersions(Connection& c, const VersionTable& t, const std::string& docId) {
  return currentVersionsWhere(c, t, "doc_id", docId);
}

CurrentVersions currentParagraphVersionsOfChapter(Connection& c, const std::string& chapterId) {
  return currentVersionsWhere(c, kParagraphVersions, "chapter_id", chapterId);
}

void addCurrentDrafts(const json& paragraphs, CurrentVersions& versions, json& drafts, json& counts) {
  for (const auto& para : paragraphs) {
    const std::string& id = para["id"].get_ref<const std::string&>();
    auto it = versions.current.find(id);
    // Moves the version out of `versions`, so its current map is spent after this call.
    drafts[id] = it == versions.current.end() ? json::array() : json::array({std::move(it->second)});
    // operator[] gives 0 for a paragraph missing from counts.
    counts[id] = versions.counts[id];
  }
}

json attachmentDraftsByType(Connection& c, const std::string& docId, const json& attachments, long long limit) {
  auto pages = firstVersionPages(c, kAttachmentVersions, docId, limit);
  json out = json::object();
  for (const auto& att : attachments) {
    auto it = pages.find(att["id"].get<std::string>());
    // Keyed by type, so of two attachments sharing a type the later one in `attachments` wins.
    out[att["type"].get<std::string>()] = it == pages.end() ? json::array() : std::move(it->second);
  }
  return out;
}

}  // namespace quillora
