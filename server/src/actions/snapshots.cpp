#include "actions/action_error.h"
#include "actions/content_limits.h"
#include "actions/registry.h"
#include "store/db.h"
#include "store/snapshot_queries.h"
#include "store/workspace_queries.h"
#include "util/clock.h"

namespace quillora {

namespace {

constexpr std::size_t kMaxIdBytes = 128;

// The target is named by exactly one of `paragraphId` and `type` (an attachment's type); the
// chapter is not needed, so a snapshot stays with its paragraph wherever it is listed.
SnapshotTarget requireTarget(Connection& c, const std::string& docId, const Params& p) {
  const bool paragraph = p.has("paragraphId");
  if (paragraph == p.has("type"))
    throw errors::invalidParam("paragraphId", {"须且只须给出 paragraphId 或 type 之一", "give exactly one of paragraphId and type"});
  if (paragraph) {
    std::string id = p.id("paragraphId");
    auto st = c.prepare("SELECT 1 FROM paragraphs WHERE id=? AND doc_id=?");
    st.bind(1, id).bind(2, docId);
    if (!st.step()) {
      requireArticle(c, docId);
      throw errors::notFound(errors::kParagraph);
    }
    return {SnapshotTarget::Kind::Paragraph, id};
  }
  json att = requireAttachment(c, docId, p.id("type"));
  return {SnapshotTarget::Kind::Attachment, att["id"].get<std::string>()};
}

}  // namespace

void registerSnapshotActions(ActionRegistry& r) {
  r.add("snapshots.put", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    SnapshotText text{p.str("content"), p.optStr("baseVersionId").value_or("")};
    if (text.baseVersionId.size() > kMaxIdBytes) throw errors::invalidParam("baseVersionId", {"过长", "too long"});
    // The same limits as a version: text that could never be saved is refused while the
    // writer can still shorten it.
    checkContent(text.content, p.has("type") ? kAttachmentLimitChars : kParagraphLimitChars);
    return ctx.db.write([&](Connection& c) {
      SnapshotTarget target = requireTarget(c, docId, p);
      return json{{"updatedAt", putSnapshot(c, docId, target, text, nowIso())}};
    });
  });

  r.add("snapshots.get", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    return ctx.db.write([&](Connection& c) {
      requireArticle(c, docId);
      return takeLiveSnapshots(c, docId);
    });
  });

  r.add("snapshots.drop", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    return ctx.db.write([&](Connection& c) {
      SnapshotTarget target = requireTarget(c, docId, p);
      return json{{"dropped", dropSnapshot(c, target)}};
    });
  });
}

}  // namespace quillora
