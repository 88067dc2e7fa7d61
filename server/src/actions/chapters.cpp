/*
 * Registers list, create, update and delete for an article's chapters. Each write first requires
 * the article or the chapter, then touches the article so its update time follows the change.
 */
#include "actions/action_error.h"
#include "actions/registry.h"
#include "store/article_contents.h"
#include "store/db.h"
#include "store/workspace_queries.h"
#include "util/clock.h"
#include "util/ids.h"

namespace quillora {

void registerChapterActions(ActionRegistry& r) {
  r.add("chapters.list", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    return ctx.db.read([&](Connection& c) {
      requireArticle(c, docId);
      return listChapters(c, docId);
    });
  }, ReplyReuse::WhileDataUnchanged);

  r.add("chapters.create", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string title = p.title("title");
    return ctx.db.write([&](Connection& c) {
      requireArticle(c, docId);
      std::string id = newId(), now = nowIso();
      // The subquery places a new chapter after the last one: positions 0, 1, 4 give 5. An article
      // with no chapters gets 0 through COALESCE.
      c.prepare(
           "INSERT INTO chapters (id, doc_id, title, position, time_created, time_updated) "
           "VALUES (?,?,?,(SELECT COALESCE(MAX(position)+1,0) FROM chapters WHERE doc_id=?),?,?)")
          .bind(1, id).bind(2, docId).bind(3, title).bind(4, docId).bind(5, now).bind(6, now).run();
      touchArticle(c, docId, now);
      return requireChapter(c, docId, id);
    });
  });

  r.add("chapters.update", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string chapterId = p.id("chapterId");
    std::string title = p.title("title");
    return ctx.db.write([&](Connection& c) {
      // The chapter is required together with docId, while the UPDATE below filters by the chapter
      // id alone.
      requireChapter(c, docId, chapterId);
      std::string now = nowIso();
      c.prepare("UPDATE chapters SET title=?, time_updated=? WHERE id=?").bind(1, title).bind(2, now).bind(3, chapterId).run();
      touchArticle(c, docId, now);
      return requireChapter(c, docId, chapterId);
    });
  });

  r.add("chapters.delete", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string chapterId = p.id("chapterId");
    ctx.db.write([&](Connection& c) {
      requireChapter(c, docId, chapterId);
      c.prepare("DELETE FROM chapters WHERE id=?").bind(1, chapterId).run();
      touchArticle(c, docId, nowIso());
    });
    // The deletion replies with JSON null, since there is no record left to return.
    return json(nullptr);
  });
}

}  // namespace quillora
