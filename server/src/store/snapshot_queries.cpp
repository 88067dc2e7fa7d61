/*
 * Keeps at most one unsaved-text snapshot per paragraph or attachment in the snapshots table,
 * keyed by whichever owner column the target's kind selects. putSnapshot upserts a row, and
 * dropSnapshot and dropSnapshotSavedAs delete rows. takeLiveSnapshots reads an article's
 * snapshots, then deletes those whose base version is no longer current and whose text already
 * exists as a version of the same owner. Version lookups use kParagraphVersions and
 * kAttachmentVersions from the workspace queries, so both files must agree on table and column
 * names.
 */
#include "store/snapshot_queries.h"

#include "store/workspace_queries.h"

namespace quillora {

namespace {

// Any kind other than Paragraph maps to attachment_id; the result is spliced into SQL text, so it
// only ever comes from these two literals.
const char* ownerColumn(const SnapshotTarget& t) {
  return t.kind == SnapshotTarget::Kind::Paragraph ? "paragraph_id" : "attachment_id";
}

const VersionTable& versionsOf(SnapshotTarget::Kind kind) {
  return kind == SnapshotTarget::Kind::Paragraph ? kParagraphVersions : kAttachmentVersions;
}

// Asks whether the owner already has a version with exactly this text, byte for byte; one matching
// row is enough, hence LIMIT 1.
bool storedAsVersion(Connection& c, const SnapshotTarget& t, const std::string& content) {
  const VersionTable& v = versionsOf(t.kind);
  auto st = c.prepare(std::string("SELECT 1 FROM ") + v.versions + " WHERE " + v.ownerCol + "=? AND content=? LIMIT 1");
  st.bind(1, t.ownerId).bind(2, content);
  return st.step();
}

}  // namespace

// The caller supplies `now`, and the same string is stored as time_updated and returned, so the
// reply matches the stored row.
std::string putSnapshot(Connection& c, const std::string& docId, const SnapshotTarget& target,
                        const SnapshotText& text, const std::string& now) {
  // The ON CONFLICT target repeats the column with an IS NOT NULL filter, which is how SQLite
  // matches an upsert to a partial unique index on that column.
  const std::string col = ownerColumn(target);
  // One row per target: the unique index on the owner column turns a second put into an update.
  c.prepare("INSERT INTO snapshots (doc_id, " + col + ", content, base_version_id, time_updated) VALUES (?,?,?,?,?) "
            "ON CONFLICT(" + col + ") WHERE " + col + " IS NOT NULL DO UPDATE SET "
            "content=excluded.content, base_version_id=excluded.base_version_id, time_updated=excluded.time_updated")
      .bind(1, docId).bind(2, target.ownerId).bind(3, text.content).bind(4, text.baseVersionId).bind(5, now).run();
  return now;
}

// changes() reports the rows removed by this DELETE, so the result is true exactly when the target
// had a snapshot.
bool dropSnapshot(Connection& c, const SnapshotTarget& target) {
  c.prepare(std::string("DELETE FROM snapshots WHERE ") + ownerColumn(target) + "=?").bind(1, target.ownerId).run();
  return c.changes() > 0;
}

// When the stored text differs by even one character, nothing is deleted, and the caller is not
// told either way.
void dropSnapshotSavedAs(Connection& c, const SnapshotTarget& target, const std::string& content) {
  c.prepare(std::string("DELETE FROM snapshots WHERE ") + ownerColumn(target) + "=? AND content=?")
      .bind(1, target.ownerId).bind(2, content).run();
}

json takeLiveSnapshots(Connection& c, const std::string& docId) {
  struct Row {
    SnapshotTarget target;
    json reply;
    std::string content;
    bool baseMovedOn;  // the version it was typed on is no longer the current one
  };
  // Rows are collected and the SELECT statement is closed at the end of the block before any
  // deletes run, so no DELETE happens while the snapshots are still being stepped through.
  std::vector<Row> rows;
  {
    // COALESCE takes current_draft_id from whichever join matched, or '' when the owner has none;
    // a snapshot typed with no base ('') then counts as on the current version.
    auto st = c.prepare(
        "SELECT s.paragraph_id, p.chapter_id, a.type, s.attachment_id, s.content, s.base_version_id, s.time_updated, "
        "COALESCE(p.current_draft_id, a.current_draft_id, '') "
        "FROM snapshots s LEFT JOIN paragraphs p ON p.id = s.paragraph_id "
        "LEFT JOIN attachments a ON a.id = s.attachment_id WHERE s.doc_id=? ORDER BY s.time_updated");
    st.bind(1, docId);
    while (st.step()) {
      Row r;
      // A non-null paragraph_id decides the kind; any other row is treated as an attachment
      // snapshot.
      const bool paragraph = !st.isNull(0);
      r.target = {paragraph ? SnapshotTarget::Kind::Paragraph : SnapshotTarget::Kind::Attachment,
                  paragraph ? st.text(0) : st.text(3)};
      r.content = st.text(4);
      // Compared with the current version at the time of asking, never with a clock.
      r.baseMovedOn = st.text(5) != st.text(7);
      // Attachment replies identify the attachment by its type, not its row id; paragraph replies
      // carry both paragraph and chapter ids.
      r.reply = {{"content", r.content}, {"baseVersionId", st.text(5)}, {"updatedAt", st.text(6)}};
      if (paragraph) {
        r.reply["paragraphId"] = st.text(0);
        r.reply["chapterId"] = st.text(1);
      } else {
        r.reply["type"] = st.text(2);
      }
      rows.push_back(std::move(r));
    }
  }
  json out = json::array();
  for (auto& r : rows) {
    // For example, text typed on version A while B is now current is dropped if it equals B's or
    // A's text, and kept if it matches no version. Text whose base is still current is always
    // kept. Output stays oldest first.
    if (r.baseMovedOn && storedAsVersion(c, r.target, r.content)) {
      dropSnapshot(c, r.target);
      continue;
    }
    out.push_back(std::move(r.reply));
  }
  return out;
}

}  // namespace quillora
