#include "store/writing_history.h"

namespace quillora {

const std::string& writingHistoryMigration() {
  static const std::string text = R"SQL(
ALTER TABLE documents ADD COLUMN daily_goal INTEGER NOT NULL DEFAULT 0;

CREATE TABLE paragraph_version_sizes (
  version_id TEXT PRIMARY KEY REFERENCES paragraph_versions(id) ON DELETE CASCADE,
  paragraph_id TEXT NOT NULL,
  chars INTEGER NOT NULL,
  time_created TEXT NOT NULL
) WITHOUT ROWID;
CREATE INDEX paragraph_version_sizes_by_paragraph ON paragraph_version_sizes(paragraph_id, time_created, version_id, chars);

CREATE TRIGGER paragraph_version_size AFTER INSERT ON paragraph_versions BEGIN
  INSERT INTO paragraph_version_sizes (version_id, paragraph_id, chars, time_created)
  VALUES (NEW.id, NEW.paragraph_id, written_chars(NEW.content), NEW.time_created);
END;

INSERT INTO paragraph_version_sizes (version_id, paragraph_id, chars, time_created)
  SELECT id, paragraph_id, written_chars(content), time_created FROM paragraph_versions;
)SQL";
  return text;
}

std::vector<WritingDay> writingDays(Connection& c, const std::string& docId) {
  // A paragraph's first version counts whole; each later one by its difference from the one
  // saved before it (save times are unique within the service; the id orders ties in data
  // written otherwise). The version before is one index step away, which costs a third of
  // sorting every save for a window function.
  auto st = c.prepare(R"SQL(
SELECT local_day(s.time_created) AS day,
       SUM(s.chars - COALESCE((SELECT b.chars FROM paragraph_version_sizes b
                               WHERE b.paragraph_id = s.paragraph_id
                                 AND (b.time_created, b.version_id) < (s.time_created, s.version_id)
                               ORDER BY b.time_created DESC, b.version_id DESC LIMIT 1), 0)),
       COUNT(*)
FROM paragraphs p
JOIN paragraph_version_sizes s ON s.paragraph_id = p.id
WHERE p.doc_id = ?1 AND day IS NOT NULL
GROUP BY day ORDER BY day
)SQL");
  st.bind(1, docId);
  std::vector<WritingDay> out;
  while (st.step()) out.push_back({st.integer(0), st.integer(1), st.integer(2)});
  return out;
}

std::vector<ChapterSize> chapterSizes(Connection& c, const std::string& docId) {
  auto st = c.prepare(R"SQL(
SELECT ch.id, ch.title, COALESCE(SUM(s.chars), 0)
FROM chapters ch
LEFT JOIN paragraphs p ON p.chapter_id = ch.id
LEFT JOIN paragraph_version_sizes s ON s.version_id = p.current_draft_id AND s.paragraph_id = p.id
WHERE ch.doc_id = ?1
GROUP BY ch.id
ORDER BY ch.position, ch.rowid
)SQL");
  st.bind(1, docId);
  std::vector<ChapterSize> out;
  while (st.step()) out.push_back({st.text(0), st.text(1), st.integer(2)});
  return out;
}

long long dailyGoal(Connection& c, const std::string& docId) {
  auto st = c.prepare("SELECT daily_goal FROM documents WHERE id=?");
  st.bind(1, docId);
  return st.step() ? st.integer(0) : 0;
}

void setDailyGoal(Connection& c, const std::string& docId, long long goal) {
  c.prepare("UPDATE documents SET daily_goal=? WHERE id=?").bind(1, goal).bind(2, docId).run();
}

}  // namespace quillora
