/*
 * Registers the article-level actions: list, get, create, update, delete, chapter reordering, and
 * the preview and storing of a text import. Reads go through ctx.db.read, and the replies to list
 * and get are marked reusable while the data is unchanged. Each change runs inside a single
 * ctx.db.write. An import parses and checks its source before the write opens. It then inserts the
 * article, its chapters, its paragraphs and one first version per paragraph in that one write.
 * insertArticle is shared by create and import, so both return the same article shape.
 */
#include "actions/action_error.h"
#include "actions/import_source.h"
#include "actions/registry.h"
#include "store/db.h"
#include "store/workspace_queries.h"
#include "templates/builtin_templates.h"
#include "text/utf8.h"
#include "util/clock.h"
#include "util/ids.h"


namespace quillora {

namespace {

// Most recently updated first; articles with equal time_updated are ordered by rowid, descending.
json listArticles(Connection& c) {
  auto st = c.prepare(
      "SELECT id, title, description, template_id, time_created, time_updated FROM documents "
      "ORDER BY time_updated DESC, rowid DESC");
  json out = json::array();
  while (st.step())
    out.push_back({{"id", st.text(0)},         {"title", st.text(1)},       {"description", st.text(2)},
                   {"templateId", st.text(3)}, {"timeCreated", st.text(4)}, {"timeUpdated", st.text(5)}});
  return out;
}

std::string templateParam(const Params& p) {
  // An unknown template would leave the editor without attachment slots; the editor falls
  // back to "novel" for an empty id, so only known ids or "" are stored.
  std::string id = p.optStr("templateId").value_or("");
  // Only a non-empty id is looked up, so "" passes without calling findTemplate.
  if (!id.empty() && !findTemplate(id)) throw errors::notFound(errors::kTemplate);
  return id;
}

json insertArticle(Connection& c, const std::string& title, const std::string& description,
                   const std::string& templateId, const std::string& now) {
  // time_created and time_updated both start at now, and the returned JSON repeats the stored row,
  // so callers need not read it back.
  std::string id = newId();
  c.prepare("INSERT INTO documents (id, title, description, template_id, time_created, time_updated) VALUES (?,?,?,?,?,?)")
      .bind(1, id).bind(2, title).bind(3, description).bind(4, templateId).bind(5, now).bind(6, now).run();
  return {{"id", id}, {"title", title}, {"description", description}, {"templateId", templateId},
          {"timeCreated", now}, {"timeUpdated", now}};
}

}  // namespace

void registerDocumentActions(ActionRegistry& r) {
  r.add("documents.list", [](ActionContext& ctx, const Params&) {
    return ctx.db.read([](Connection& c) { return listArticles(c); });
  }, ReplyReuse::WhileDataUnchanged);

  r.add("documents.get", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    return ctx.db.read([&](Connection& c) { return requireArticle(c, docId); });
  }, ReplyReuse::WhileDataUnchanged);

  r.add("documents.create", [](ActionContext& ctx, const Params& p) {
    std::string title = p.title("title");
    std::string description = p.optStr("description").value_or("");
    // The 2000 limit counts UTF-16 code units, so a character outside the Basic Multilingual Plane
    // counts twice; 2000 Chinese characters pass, 2001 fail.
    if (utf8::utf16Length(description) > 2000) throw errors::tooLong("description", 2000);
    // The template is checked before the write opens, so an unknown template is refused without
    // taking the write.
    std::string templateId = templateParam(p);
    return ctx.db.write([&](Connection& c) { return insertArticle(c, title, description, templateId, nowIso()); });
  });

  r.add("documents.update", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::optional<std::string> title;
    // A title is validated only when present; an absent title leaves the stored one.
    if (p.has("title")) title = p.title("title");
    // A present empty description clears the stored one; an absent one leaves it unchanged.
    std::optional<std::string> description = p.optStr("description");
    if (description && utf8::utf16Length(*description) > 2000) throw errors::tooLong("description", 2000);
    return ctx.db.write([&](Connection& c) {
      requireArticle(c, docId);
      std::string now = nowIso();
      if (title) c.prepare("UPDATE documents SET title=? WHERE id=?").bind(1, *title).bind(2, docId).run();
      if (description)
        c.prepare("UPDATE documents SET description=? WHERE id=?").bind(1, *description).bind(2, docId).run();
      // touchArticle runs on every update, even one that names neither field, so the article moves
      // to the top of documents.list.
      touchArticle(c, docId, now);
      // Read back after the change, so the reply shows what was stored.
      return requireArticle(c, docId);
    });
  });

  r.add("documents.delete", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    ctx.db.write([&](Connection& c) {
      requireArticle(c, docId);
      // Chapters, paragraphs, attachments and all their versions go with it (foreign keys).
      c.prepare("DELETE FROM documents WHERE id=?").bind(1, docId).run();
    });
    return json(nullptr);
  });

  r.add("documents.reorderChapters", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::vector<std::string> order = p.idList("chapterOrder");
    ctx.db.write([&](Connection& c) {
      requireArticle(c, docId);
      // The order is applied to the chapters rows with this doc_id; "chapterOrder" names the
      // parameter in any error reorderRows raises.
      reorderRows(c, "chapters", "doc_id", docId, order, "chapterOrder");
      touchArticle(c, docId, nowIso());
    });
    return json(nullptr);
  });

  // What an import would store, without storing it: the same reading, splitter and limits.
  r.add("documents.previewImport", [](ActionContext& ctx, const Params& p) {
    // Reads no database: it returns what readImportSource produced, summarised.
    return importPreview(readImportSource(p, ctx.lang));
  });

  r.add("documents.importText", [](ActionContext& ctx, const Params& p) {
    std::string title = p.title("title");
    std::string templateId = templateParam(p);
    // Parsing happens before the write, so an oversized or unreadable source fails without holding
    // the write.
    ImportedText parsed = readImportSource(p, ctx.lang).text;
    return ctx.db.write([&](Connection& c) {
      std::string now = nowIso();
      json article = insertArticle(c, title, "", templateId, now);
      // The new article's id is taken from the JSON that insertArticle returns.
      const std::string docId = article["id"];
      // The three statements are prepared once and reused; each is reset after its run so that it
      // can be bound again for the next row.
      auto insChapter = c.prepare(
          "INSERT INTO chapters (id, doc_id, title, position, time_created, time_updated) VALUES (?,?,?,?,?,?)");
      auto insParagraph = c.prepare(
          "INSERT INTO paragraphs (id, doc_id, chapter_id, name, position, current_draft_id, time_created, time_updated) "
          "VALUES (?,?,?,'',?,?,?,?)");
      auto insVersion = c.prepare(
          "INSERT INTO paragraph_versions (id, paragraph_id, content, time_created) VALUES (?,?,?,?)");
      // Positions count from 0 in source order: chapters across the article, paragraphs within
      // their chapter. The second paragraph of the third chapter gets chapter position 2 and
      // paragraph position 1.
      long long cpos = 0;
      for (const auto& ch : parsed.chapters) {
        std::string chapterId = newId();
        insChapter.bind(1, chapterId).bind(2, docId).bind(3, ch.title).bind(4, cpos++).bind(5, now).bind(6, now).run();
        insChapter.reset();
        long long ppos = 0;
        for (const auto& text : ch.paragraphs) {
          // The version id is made before the paragraph row so that current_draft_id can name it;
          // the version row itself follows in the same transaction.
          std::string paragraphId = newId(), versionId = newId();
          insParagraph.bind(1, paragraphId).bind(2, docId).bind(3, chapterId).bind(4, ppos++)
              .bind(5, versionId).bind(6, now).bind(7, now).run();
          insParagraph.reset();
          insVersion.bind(1, versionId).bind(2, paragraphId).bind(3, text).bind(4, now).run();
          insVersion.reset();
        }
      }
      // The reply is the new article alone, the same shape that documents.create returns.
      return article;
    });
  });
}

}  // namespace quillora
