#include "actions/registry.h"
#include "store/article_contents.h"
#include "store/db.h"
#include "store/workspace_queries.h"

namespace quillora {

// Everything the editor needs to open an article, in one reply instead of one request per
// paragraph: the outline, the current text of every paragraph and the first page of versions
// of the attachments (a handful per article). The per-item actions give the rest. The editor
// itself reads the streamed form ("documents.open"); this one whole reply stays for scripts
// and measurements that want the article in one piece.
void registerDocumentLoadAction(ActionRegistry& r) {
  r.add("documents.load", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    return ctx.db.readSnapshot([&](Connection& c) {
      json out = json::object();
      out["document"] = requireArticle(c, docId);
      json chapters = listChapters(c, docId);
      out["paragraphs"] = paragraphsByChapter(c, docId, chapters);
      out["chapters"] = std::move(chapters);

      // Of each paragraph only the current version comes now, with how many it has: the
      // writer continues one paragraph, and its list is fetched when it is opened. The other
      // versions were three times the text of the article.
      CurrentVersions paragraphVersions = currentVersions(c, kParagraphVersions, docId);
      json paragraphDrafts = json::object();
      json versionCounts = json::object();
      for (const auto& [chapterId, list] : out["paragraphs"].items())
        addCurrentDrafts(list, paragraphVersions, paragraphDrafts, versionCounts);
      out["paragraphDrafts"] = std::move(paragraphDrafts);
      out["paragraphVersionCounts"] = std::move(versionCounts);

      json attachments = listAttachments(c, docId);
      out["attachmentDrafts"] = attachmentDraftsByType(c, docId, attachments, kFirstPageVersions);
      out["attachments"] = std::move(attachments);
      return out;
    });
  });
}

}  // namespace quillora
