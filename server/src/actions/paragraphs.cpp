/*
 * Registers list, create, update, delete and reorder actions for the paragraphs of one chapter.
 * Every handler reads and checks its parameters before opening a transaction. Inside it,
 * requireChapter or requireParagraph checks that the rows belong to the article. The writes update
 * the article's time, and create and update reply with the row as it reads back after the change.
 */
#include "actions/action_error.h"
#include "actions/registry.h"
#include "store/article_contents.h"
#include "store/db.h"
#include "store/workspace_queries.h"
#include "text/utf8.h"
#include "util/clock.h"
#include "util/ids.h"

namespace quillora {

namespace {
// Measured in UTF-16 units by nameParam, so a character outside the Basic Multilingual Plane
// counts as two.
constexpr std::size_t kMaxNameChars = 200;

// An absent or null name becomes the empty string.
std::string nameParam(const Params& p) {
  std::string name = p.optStr("name").value_or("");
  if (utf8::utf16Length(name) > kMaxNameChars) throw errors::tooLong("name", kMaxNameChars);
  return name;
}
}  // namespace

void registerParagraphActions(ActionRegistry& r) {
  r.add("paragraphs.list", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string chapterId = p.id("chapterId");
    return ctx.db.read([&](Connection& c) {
      requireChapter(c, docId, chapterId);
      return listParagraphs(c, chapterId);
    });
  }, ReplyReuse::WhileDataUnchanged);

  r.add("paragraphs.create", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string chapterId = p.id("chapterId");
    std::string name = nameParam(p);
    return ctx.db.write([&](Connection& c) {
      requireChapter(c, docId, chapterId);
      std::string id = newId(), now = nowIso();
      // The new paragraph goes last: one past the chapter's highest position, or 0 when the
      // chapter has none. For example, positions 0, 1 and 4 give 5.
      c.prepare(
           "INSERT INTO paragraphs (id, doc_id, chapter_id, name, position, time_created, time_updated) "
           "VALUES (?,?,?,?,(SELECT COALESCE(MAX(position)+1,0) FROM paragraphs WHERE chapter_id=?),?,?)")
          .bind(1, id).bind(2, docId).bind(3, chapterId).bind(4, name).bind(5, chapterId).bind(6, now).bind(7, now).run();
      touchArticle(c, docId, now);
      return requireParagraph(c, docId, chapterId, id);
    });
  });

  r.add("paragraphs.update", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string chapterId = p.id("chapterId");
    std::string paragraphId = p.id("paragraphId");
    std::optional<std::string> name;
    // A null name counts as absent, because has() treats null as missing, so the name is left
    // unchanged.
    if (p.has("name")) name = nameParam(p);
    // An empty string skips the ownership check below and is stored as the current draft id.
    std::optional<std::string> draftId = p.optStr("currentDraftId");
    return ctx.db.write([&](Connection& c) {
      requireParagraph(c, docId, chapterId, paragraphId);
      // A current version must be one of this paragraph's own versions.
      if (draftId && !draftId->empty() && !versionBelongs(c, kParagraphVersions, paragraphId, *draftId))
        throw errors::notFound(errors::kVersion);
      std::string now = nowIso();
      // The name and the draft are written by separate updates, each setting time_updated. With
      // neither given, only the article's time changes.
      if (name)
        c.prepare("UPDATE paragraphs SET name=?, time_updated=? WHERE id=?").bind(1, *name).bind(2, now).bind(3, paragraphId).run();
      if (draftId)
        c.prepare("UPDATE paragraphs SET current_draft_id=?, time_updated=? WHERE id=?")
            .bind(1, *draftId).bind(2, now).bind(3, paragraphId).run();
      touchArticle(c, docId, now);
      return requireParagraph(c, docId, chapterId, paragraphId);
    });
  });

  r.add("paragraphs.delete", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string chapterId = p.id("chapterId");
    std::string paragraphId = p.id("paragraphId");
    ctx.db.write([&](Connection& c) {
      requireParagraph(c, docId, chapterId, paragraphId);
      c.prepare("DELETE FROM paragraphs WHERE id=?").bind(1, paragraphId).run();
      touchArticle(c, docId, nowIso());
    });
    // The delete reply carries no data.
    return json(nullptr);
  });

  r.add("paragraphs.reorder", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string chapterId = p.id("chapterId");
    std::vector<std::string> order = p.idList("paragraphOrder");
    ctx.db.write([&](Connection& c) {
      requireChapter(c, docId, chapterId);
      // idList has already refused duplicate ids. The parameter name is passed so errors raised
      // during the reorder name `paragraphOrder`.
      reorderRows(c, "paragraphs", "chapter_id", chapterId, order, "paragraphOrder");
      touchArticle(c, docId, nowIso());
    });
    return json(nullptr);
  });
}

}  // namespace quillora
