/*
 * Registers the actions that list, create and delete the AI conversations of an article. Each
 * conversation is filed under a parent: the article itself for "casual", or a chapter, a paragraph
 * or an attachment. Create resolves that parent inside one write through fileConversation, which
 * fills the chapter, paragraph, attachment and version columns that tie the conversation to it.
 * List matches article, parent and draftId exactly, and type only when one is given. Delete first
 * checks that the conversation exists in the given article.
 */
#include "actions/action_error.h"
#include "actions/ai_chat.h"
#include "actions/registry.h"
#include "ai/conversation_store.h"
#include "store/db.h"
#include "store/workspace_queries.h"
#include "util/clock.h"
#include "util/ids.h"

namespace quillora {

namespace {

// Exact, case-sensitive match against the four types, so any other value, including an empty one,
// is false.
bool knownType(const std::string& t) {
  return t == "casual" || t == "paragraph_review" || t == "chapter_review" || t == "attachment_review";
}

// Callers only ever get back one of the four types; anything else fails here with the bilingual
// invalidParam error.
std::string typeParam(const Params& p) {
  std::string type = p.id("type");
  if (!knownType(type))
    throw errors::invalidParam("type", {"应为 casual、paragraph_review、chapter_review 或 attachment_review",
                                        "must be casual, paragraph_review, chapter_review or attachment_review"});
  return type;
}

// An empty draftId means "no version", the same as leaving it out.
std::string draftParam(const Params& p) { return p.optStr("draftId").value_or(""); }

// Resolves what the conversation discusses, so that deleting that thing deletes the
// conversation with it. Anything that does not exist in this article is refused.
ConversationRow fileConversation(Connection& c, const std::string& docId, const std::string& type,
                                 const std::string& parentId, const std::string& draftId,
                                 const std::optional<std::string>& chapterParam, std::string& paragraphVersion,
                                 std::string& attachmentVersion) {
  ConversationRow row;
  row.docId = docId;
  row.type = type;
  row.parentId = parentId;
  row.draftId = draftId;
  // The article is checked first, so a missing article is reported before any check of the parent.
  requireArticle(c, docId);
  if (type == "casual") {
    // A casual conversation needs no lookup, and its chapter, paragraph and attachment fields stay
    // empty.
    if (parentId != docId)
      throw errors::invalidParam("parentId", {"普通会话应属于文章本身", "a casual conversation belongs to the article itself"});
  } else if (type == "chapter_review") {
    requireChapter(c, docId, parentId);
    row.chapterId = parentId;
  } else if (type == "paragraph_review") {
    // When chapterId is absent or empty, the paragraph's chapter is looked up by paragraph id
    // within this article, so a paragraph of another article finds no row and gives notFound.
    std::string chapterId = chapterParam.value_or("");
    if (chapterId.empty()) {
      auto st = c.prepare("SELECT chapter_id FROM paragraphs WHERE id=? AND doc_id=?");
      st.bind(1, parentId).bind(2, docId);
      if (!st.step()) throw errors::notFound(errors::kParagraph);
      chapterId = st.text(0);
    }
    // This runs whether the chapter was looked up or given by the caller, so a given chapterId is
    // checked together with the paragraph.
    requireParagraph(c, docId, chapterId, parentId);
    row.chapterId = chapterId;
    row.paragraphId = parentId;
    // A draftId must be a version of this paragraph; it is passed back through paragraphVersion,
    // which create stores in paragraph_version_id.
    if (!draftId.empty()) {
      if (!versionBelongs(c, kParagraphVersions, parentId, draftId)) throw errors::notFound(errors::kVersion);
      paragraphVersion = draftId;
    }
  } else {  // attachment_review: the parent is the attachment's type
    // The parentId here is the attachment's type, not its id; the id comes from the row that
    // requireAttachment returns.
    json att = requireAttachment(c, docId, parentId);
    row.attachmentId = att["id"];
    if (!draftId.empty()) {
      if (!versionBelongs(c, kAttachmentVersions, row.attachmentId, draftId)) throw errors::notFound(errors::kVersion);
      attachmentVersion = draftId;
    }
  }
  // This runs after the branches, but nothing has been written yet, so refusing here still leaves
  // the database unchanged.
  if (!draftId.empty() && type != "paragraph_review" && type != "attachment_review")
    throw errors::invalidParam("draftId", {"只有段落和附件的会话属于某个版本", "only paragraph and attachment conversations belong to a version"});
  return row;
}

// An empty string is stored as NULL, so the columns a kind of conversation does not use hold NULL
// rather than "".
void bindOpt(Stmt& st, int idx, const std::string& v) {
  if (v.empty()) st.bindNull(idx);
  else st.bind(idx, v);
}

}  // namespace

void registerConversationActions(ActionRegistry& r) {
  // Newest first, as the panel shows its tabs.
  r.add("conversations.list", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string parentId = p.id("parentId");
    std::optional<std::string> type;
    // The type filter applies only when the parameter is present; an unknown type is an error
    // rather than an empty list.
    if (p.has("type")) type = typeParam(p);
    std::string draftId = draftParam(p);
    return ctx.db.read([&](Connection& c) {
      requireArticle(c, docId);
      std::string sql =
          "SELECT id, type, parent_id, draft_id, COALESCE(chapter_id,''), time_created FROM conversations "
          "WHERE doc_id=? AND parent_id=? AND draft_id=?";
      if (type) sql += " AND type=?";
      // rowid DESC orders conversations that share a time_created, so the tab order stays stable.
      sql += " ORDER BY time_created DESC, rowid DESC";
      auto st = c.prepare(sql);
      st.bind(1, docId).bind(2, parentId).bind(3, draftId);
      if (type) st.bind(4, *type);
      json out = json::array();
      while (st.step()) {
        // Only the six selected columns are filled; the last two fields are left empty.
        ConversationRow row{st.text(0), docId, st.text(1), st.text(2), st.text(3), st.text(5), st.text(4), "", ""};
        out.push_back(row.toJson());
      }
      return out;
    });
  });

  r.add("conversations.create", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string type = typeParam(p);
    std::string parentId = p.id("parentId");
    std::string draftId = draftParam(p);
    std::optional<std::string> chapterId = p.optStr("chapterId");
    return ctx.db.write([&](Connection& c) {
      // These stay empty unless fileConversation accepts a draftId, and then they bind as NULL.
      std::string paragraphVersion, attachmentVersion;
      ConversationRow row = fileConversation(c, docId, type, parentId, draftId, chapterId, paragraphVersion, attachmentVersion);
      // The id and time are assigned only after every check has passed, so a refused request
      // writes nothing.
      row.id = newId();
      row.timeCreated = nowIso();
      auto st = c.prepare(
          "INSERT INTO conversations (id, doc_id, type, parent_id, draft_id, chapter_id, paragraph_id, attachment_id, "
          "paragraph_version_id, attachment_version_id, time_created) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
      // draft_id is bound directly rather than through bindOpt, so a conversation without a
      // version stores "", which is what list matches for an empty draftId.
      st.bind(1, row.id).bind(2, docId).bind(3, type).bind(4, parentId).bind(5, draftId);
      bindOpt(st, 6, row.chapterId);
      bindOpt(st, 7, row.paragraphId);
      bindOpt(st, 8, row.attachmentId);
      bindOpt(st, 9, paragraphVersion);
      bindOpt(st, 10, attachmentVersion);
      st.bind(11, row.timeCreated);
      st.run();
      return row.toJson();
    });
  });

  // Its turns and answers go with it (foreign keys).
  r.add("conversations.delete", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string convId = p.id("convId");
    ctx.db.write([&](Connection& c) {
      // The conversation is checked against docId, so a convId from another article is refused
      // before the delete.
      requireConversation(c, docId, convId);
      c.prepare("DELETE FROM conversations WHERE id=?").bind(1, convId).run();
    });
    return json(nullptr);
  });
}

}  // namespace quillora
