/*
 * Actions for an article's attachments, one per type, and for each attachment's drafts. Every
 * handler checks ids and sizes before opening the database, then works inside one read or write
 * callback that first requires the article or the attachment of that type. Writes touch the
 * article with the same time they store, and the list replies may be reused while the data is
 * unchanged.
 */
#include "actions/action_error.h"
#include "actions/content_limits.h"
#include "actions/registry.h"
#include "store/article_contents.h"
#include "store/db.h"
#include "store/snapshot_queries.h"
#include "store/workspace_queries.h"
#include "util/clock.h"
#include "util/ids.h"

namespace quillora {

namespace {
// Measured in bytes with size(), not in characters, and checked before any query runs.
constexpr std::size_t kMaxTypeBytes = 64;

std::string typeParam(const Params& p) {
  std::string type = p.id("type");
  if (type.size() > kMaxTypeBytes) throw errors::invalidParam("type", {"类型名过长", "the type is too long"});
  return type;
}
}  // namespace

void registerAttachmentActions(ActionRegistry& r) {
  r.add("attachments.list", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    return ctx.db.read([&](Connection& c) {
      requireArticle(c, docId);
      return listAttachments(c, docId);
    });
  }, ReplyReuse::WhileDataUnchanged);

  // Returns the attachment of that type, creating it the first time: the editor calls this
  // for every slot of the template and relies on always getting a record back.
  r.add("attachments.ensure", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string type = typeParam(p);
    return ctx.db.write([&](Connection& c) {
      requireArticle(c, docId);
      // An attachment that already exists is returned as it is, without changing its times or the
      // article's.
      if (auto existing = findAttachment(c, docId, type)) return *existing;
      std::string now = nowIso();
      // A new attachment starts without a name or a current draft, and both of its timestamps
      // share one now.
      c.prepare("INSERT INTO attachments (id, doc_id, type, time_created, time_updated) VALUES (?,?,?,?,?)")
          .bind(1, newId()).bind(2, docId).bind(3, type).bind(4, now).bind(5, now).run();
      return requireAttachment(c, docId, type);
    });
  });

  r.add("attachments.update", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string type = typeParam(p);
    std::optional<std::string> draftId = p.optStr("currentDraftId");
    std::optional<std::string> name = p.optStr("name");
    // The name is counted in UTF-16 units and refused above 200 before the database is opened.
    if (name && utf8::utf16Length(*name) > 200) throw errors::tooLong("name", 200);
    return ctx.db.write([&](Connection& c) {
      json att = requireAttachment(c, docId, type);
      const std::string attId = att["id"];
      // Only a non-empty draft id is checked against this attachment's versions; an empty one is
      // stored as given.
      if (draftId && !draftId->empty() && !versionBelongs(c, kAttachmentVersions, attId, *draftId))
        throw errors::notFound(errors::kVersion);
      std::string now = nowIso();
      // Each field that is present is written by its own UPDATE, and absent fields keep their
      // values. The article is touched even when neither field is given.
      if (draftId)
        c.prepare("UPDATE attachments SET current_draft_id=?, time_updated=? WHERE id=?").bind(1, *draftId).bind(2, now).bind(3, attId).run();
      if (name)
        c.prepare("UPDATE attachments SET name=?, time_updated=? WHERE id=?").bind(1, *name).bind(2, now).bind(3, attId).run();
      touchArticle(c, docId, now);
      return requireAttachment(c, docId, type);
    });
  });

  r.add("attachmentDrafts.list", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string type = typeParam(p);
    // When limit is absent, no limit is passed to listVersions.
    auto limit = p.optPositiveInt("limit");
    return ctx.db.read([&](Connection& c) {
      json att = requireAttachment(c, docId, type);
      return listVersions(c, kAttachmentVersions, att["id"], att["currentDraftId"], limit);
    });
  }, ReplyReuse::WhileDataUnchanged);

  r.add("attachmentDrafts.create", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string type = typeParam(p);
    std::string content = p.str("content");
    // The size check runs before the write, so oversized content never opens a transaction.
    checkContent(content, kAttachmentLimitChars);
    return ctx.db.write([&](Connection& c) {
      json att = requireAttachment(c, docId, type);
      std::string now = nowIso();
      json v = createVersion(c, kAttachmentVersions, att["id"], content, now);
      // Runs in the same write as the new version and is keyed by the attachment's id.
      dropSnapshotSavedAs(c, {SnapshotTarget::Kind::Attachment, att["id"].get<std::string>()}, content);
      touchArticle(c, docId, now);
      return v;
    });
  });

  r.add("attachmentDrafts.delete", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string type = typeParam(p);
    std::string draftId = p.id("draftId");
    return ctx.db.write([&](Connection& c) {
      json att = requireAttachment(c, docId, type);
      std::string now = nowIso();
      // A false result from deleteVersion refuses with NOT_FOUND. The reply reads the current
      // draft after the deletion, since deleting can change it.
      if (!deleteVersion(c, kAttachmentVersions, att["id"], draftId, now)) throw errors::notFound(errors::kVersion);
      touchArticle(c, docId, now);
      return json{{"currentDraftId", currentVersionId(c, kAttachmentVersions, att["id"])}};
    });
  });
}

}  // namespace quillora
