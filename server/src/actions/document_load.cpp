#include "actions/registry.h"
#include "store/article_contents.h"
#include "store/db.h"
#include "store/workspace_queries.h"

namespace quillora {

namespace {
// The first page the editor shows of every version history; the same as its per-item
// `limit` request, so a later reload of one item gives the same list.
constexpr long long kFirstPageVersions = 6;
}  // namespace

// Everything the editor needs to open an article, in one reply instead of one request per
// paragraph: the outline, the current text of every paragraph and the first page of versions
// of the attachments (a handful per article). The per-item actions give the rest.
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
        for (const auto& para : list) {
          const std::string& id = para["id"].get_ref<const std::string&>();
          auto it = paragraphVersions.current.find(id);
          paragraphDrafts[id] = it == paragraphVersions.current.end() ? json::array() : json::array({std::move(it->second)});
          versionCounts[id] = paragraphVersions.counts[id];
        }
      out["paragraphDrafts"] = std::move(paragraphDrafts);
      out["paragraphVersionCounts"] = std::move(versionCounts);

      json attachments = listAttachments(c, docId);
      auto attachmentPages = firstVersionPages(c, kAttachmentVersions, docId, kFirstPageVersions);
      json attachmentDrafts = json::object();
      for (const auto& att : attachments) {
        auto it = attachmentPages.find(att["id"].get<std::string>());
        attachmentDrafts[att["type"].get<std::string>()] =
            it == attachmentPages.end() ? json::array() : std::move(it->second);
      }
      out["attachments"] = std::move(attachments);
      out["attachmentDrafts"] = std::move(attachmentDrafts);
      return out;
    });
  });
}

}  // namespace quillora
