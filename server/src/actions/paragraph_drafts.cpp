/*
 * Registers list, create and delete actions for the versions of one paragraph's text. Each handler
 * reads its ids first. Inside the transaction it checks, through requireParagraph, that the
 * paragraph belongs to the chapter and article. Both writes also update the article's time.
 */
#include "actions/action_error.h"
#include "actions/content_limits.h"
#include "actions/registry.h"
#include "store/db.h"
#include "store/snapshot_queries.h"
#include "store/workspace_queries.h"
#include "util/clock.h"

namespace quillora {

void registerParagraphDraftActions(ActionRegistry& r) {
  r.add("paragraphDrafts.list", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId"), chapterId = p.id("chapterId"), paragraphId = p.id("paragraphId");
    // When no limit is given, nullopt reaches listVersions.
    auto limit = p.optPositiveInt("limit");
    return ctx.db.read([&](Connection& c) {
      json para = requireParagraph(c, docId, chapterId, paragraphId);
      // The paragraph's current draft id is passed along with the request, so the listing can tell
      // which version is current.
      return listVersions(c, kParagraphVersions, paragraphId, para["currentDraftId"], limit);
    });
  }, ReplyReuse::WhileDataUnchanged);

  r.add("paragraphDrafts.create", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId"), chapterId = p.id("chapterId"), paragraphId = p.id("paragraphId");
    std::string content = p.str("content");
    // The length is checked before the write transaction opens, so text that is too long never
    // starts one.
    checkContent(content, kParagraphLimitChars);
    return ctx.db.write([&](Connection& c) {
      requireParagraph(c, docId, chapterId, paragraphId);
      std::string now = nowIso();
      json v = createVersion(c, kParagraphVersions, paragraphId, content, now);
      dropSnapshotSavedAs(c, {SnapshotTarget::Kind::Paragraph, paragraphId}, content);
      touchArticle(c, docId, now);
      return v;
    });
  });

  r.add("paragraphDrafts.delete", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId"), chapterId = p.id("chapterId"), paragraphId = p.id("paragraphId");
    std::string draftId = p.id("draftId");
    // The reply names the current version after the deletion, so a client that holds only a
    // window of the history agrees with the service on it.
    return ctx.db.write([&](Connection& c) {
      requireParagraph(c, docId, chapterId, paragraphId);
      std::string now = nowIso();
      // A version that deleteVersion did not find for this paragraph is reported as not found.
      if (!deleteVersion(c, kParagraphVersions, paragraphId, draftId, now)) throw errors::notFound(errors::kVersion);
      touchArticle(c, docId, now);
      return json{{"currentDraftId", currentVersionId(c, kParagraphVersions, paragraphId)}};
    });
  });
}

}  // namespace quillora
