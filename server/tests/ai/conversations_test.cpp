/*
 * Tests conversations and their turns through the service's call interface: creating them, listing
 * them, deleting them along with whatever they hang under, and keeping turns inside their own
 * conversation and article. The fixture builds a fresh article tree and one paragraph draft, and
 * paragraph_review conversations are tied to that draft through versionId. The helpers create
 * conversations, add a turn whose answer row is written straight into the answers table, and count
 * rows. This lets the tests check stored rows that no call returns.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/test_service.h"

namespace quillora::test {
namespace {

using json = nlohmann::json;

class Conversations : public ::testing::Test {
 protected:
  // Runs before each test, and again for each case of DeletingTheirSubjectDeletesThem. Each run
  // replaces tree and versionId with a new article and draft, while svc and its database keep the
  // rows of earlier runs.
  void SetUp() override {
    tree = svc.makeTree();
    auto v = svc.call("paragraphDrafts.create", {{"docId", tree.docId}, {"chapterId", tree.chapterId},
                                                 {"paragraphId", tree.paragraphId}, {"content", "正文"}});
    ASSERT_TRUE(v.ok()) << v.raw;
    versionId = v.data()["id"];
  }

  Reply create(const json& extra) {
    json p = {{"docId", tree.docId}};
    // update overwrites existing keys, so a docId inside extra would replace the fixture's
    // article.
    p.update(extra);
    return svc.call("conversations.create", p);
  }
  std::string paragraphConversation() {
    // EXPECT instead of ASSERT because gtest's ASSERT macros only work in functions returning
    // void. After a failure, the id is still read from the failed reply.
    auto c = create({{"type", "paragraph_review"}, {"parentId", tree.paragraphId}, {"draftId", versionId}, {"chapterId", tree.chapterId}});
    EXPECT_TRUE(c.ok()) << c.raw;
    return c.data()["id"];
  }
  // A conversation with a turn and a stored answer.
  std::string withTurnAndAnswer(const std::string& convId) {
    auto t = svc.call("turns.create", {{"docId", tree.docId}, {"convId", convId}, {"question", "问"}});
    EXPECT_TRUE(t.ok()) << t.raw;
    std::string turnId = t.data()["id"];
    // The answer id is 'a-' followed by the turn id, so each turn gets one distinct answer row.
    // The fields other than turn_id are fixed placeholders.
    svc.app().db().write([&](Connection& c) {
      c.prepare("INSERT INTO answers (id, turn_id, content, thinking, time_created) VALUES ('a-' || ?, ?, '答', '', '2026')")
          .bind(1, turnId).bind(2, turnId).run();
    });
    return turnId;
  }
  long long rows(const char* table) {
    return svc.app().db().read([&](Connection& c) {
      // The table name is pasted into the SQL because a bound parameter cannot name a table. Only
      // literal names are passed here.
      auto st = c.prepare(std::string("SELECT COUNT(*) FROM ") + table);
      st.step();
      return st.integer(0);
    });
  }

  TestService svc;
  TestService::Tree tree;
  std::string versionId;
};

TEST_F(Conversations, ListedByWhatTheyAreFiledUnderNewestFirst) {
  std::string older = paragraphConversation();
  std::string newer = paragraphConversation();
  auto casual = create({{"type", "casual"}, {"parentId", tree.docId}});
  ASSERT_TRUE(casual.ok()) << casual.raw;
  EXPECT_EQ(casual.data()["type"], "casual");
  // The service must fill timeCreated itself; the request never sends it.
  EXPECT_FALSE(casual.data()["timeCreated"].get<std::string>().empty());

  auto list = svc.call("conversations.list", {{"docId", tree.docId}, {"parentId", tree.paragraphId},
                                              {"type", "paragraph_review"}, {"draftId", versionId}});
  ASSERT_TRUE(list.ok()) << list.raw;
  ASSERT_EQ(list.data().size(), 2u);
  // Order is newest first: newer was created after older, so it comes first.
  EXPECT_EQ(list.data()[0]["id"], newer);
  EXPECT_EQ(list.data()[1]["id"], older);

  // Another version of the paragraph has conversations of its own.
  auto none = svc.call("conversations.list", {{"docId", tree.docId}, {"parentId", tree.paragraphId}, {"type", "paragraph_review"}});
  // Both reviews were filed with versionId, so a listing without draftId must find neither.
  EXPECT_TRUE(none.data().empty());
  auto article = svc.call("conversations.list", {{"docId", tree.docId}, {"parentId", tree.docId}, {"type", "casual"}});
  // The casual conversation is filed under the article id itself, and only it matches here.
  ASSERT_EQ(article.data().size(), 1u);
}

TEST_F(Conversations, CreateRefusesWhatDoesNotExistInTheArticle) {
  // A second article supplies a paragraph that exists but belongs elsewhere.
  auto other = svc.makeTree("另一篇");
  const std::pair<const char*, json> cases[] = {
      {"unknown type", {{"type", "poem"}, {"parentId", tree.docId}}},
      {"unknown paragraph", {{"type", "paragraph_review"}, {"parentId", "nope"}}},
      {"paragraph of another article", {{"type", "paragraph_review"}, {"parentId", other.paragraphId}}},
      {"version of another paragraph", {{"type", "paragraph_review"}, {"parentId", tree.paragraphId}, {"draftId", "nope"}}},
      {"unknown chapter", {{"type", "chapter_review"}, {"parentId", "nope"}}},
      {"attachment never created", {{"type", "attachment_review"}, {"parentId", "outline"}}},
      {"casual under something else", {{"type", "casual"}, {"parentId", tree.chapterId}}},
      {"version for a chapter", {{"type", "chapter_review"}, {"parentId", tree.chapterId}, {"draftId", versionId}}},
  };
  // SCOPED_TRACE adds the case name to any failure inside this iteration.
  for (const auto& [name, params] : cases) {
    SCOPED_TRACE(name);
    auto r = create(params);
    EXPECT_FALSE(r.ok()) << r.raw;
    EXPECT_FALSE(r.error().empty());
  }
  // Failed creations must leave no row behind.
  EXPECT_EQ(rows("conversations"), 0);
}

// Deleting what a conversation hangs under deletes it, its turns and its answers.
TEST_F(Conversations, DeletingTheirSubjectDeletesThem) {
  struct Case {
    const char* name;
    std::function<std::string()> makeConversation;
    // remove receives the conversation id, but only the first case uses it; the others delete the
    // conversation's parent instead.
    std::function<Reply(const std::string& convId)> remove;
  };
  // Builds an outline attachment and a draft of it, then files a review under "outline" with that
  // draft. The ensure and draft calls are not checked.
  auto attachmentConversation = [&] {
    svc.call("attachments.ensure", {{"docId", tree.docId}, {"type", "outline"}});
    auto v = svc.call("attachmentDrafts.create", {{"docId", tree.docId}, {"type", "outline"}, {"content", "大纲"}});
    auto c = create({{"type", "attachment_review"}, {"parentId", "outline"}, {"draftId", v.data()["id"]}});
    EXPECT_TRUE(c.ok()) << c.raw;
    return std::string(c.data()["id"]);
  };
  const Case cases[] = {
      {"the conversation", [&] { return paragraphConversation(); },
       [&](const std::string& convId) { return svc.call("conversations.delete", {{"docId", tree.docId}, {"convId", convId}}); }},
      {"the paragraph version", [&] { return paragraphConversation(); },
       [&](const std::string&) { return svc.call("paragraphDrafts.delete", {{"docId", tree.docId}, {"chapterId", tree.chapterId},
                                                        {"paragraphId", tree.paragraphId}, {"draftId", versionId}}); }},
      {"the attachment version", attachmentConversation,
       [&](const std::string&) {
         // Only the one draft made by attachmentConversation exists in this fresh article, so
         // entry 0 is it.
         auto list = svc.call("attachmentDrafts.list", {{"docId", tree.docId}, {"type", "outline"}});
         return svc.call("attachmentDrafts.delete", {{"docId", tree.docId}, {"type", "outline"}, {"draftId", list.data()[0]["id"]}});
       }},
      {"the paragraph", [&] { return paragraphConversation(); },
       [&](const std::string&) { return svc.call("paragraphs.delete", {{"docId", tree.docId}, {"chapterId", tree.chapterId}, {"paragraphId", tree.paragraphId}}); }},
      {"the chapter", [&] {
         // A chapter review takes no draftId; the reply is not checked.
         auto c = create({{"type", "chapter_review"}, {"parentId", tree.chapterId}});
         return std::string(c.data()["id"]);
       },
       [&](const std::string&) { return svc.call("chapters.delete", {{"docId", tree.docId}, {"chapterId", tree.chapterId}}); }},
      {"the article", [&] {
         auto c = create({{"type", "casual"}, {"parentId", tree.docId}});
         return std::string(c.data()["id"]);
       },
       [&](const std::string&) { return svc.call("documents.delete", {{"docId", tree.docId}}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new article and draft per case, so each deletion starts from intact parents. Rows from
    // earlier cases stay in the shared database, so the checks below count by convId only.
    SetUp();  // a fresh article each time
    std::string convId = c.makeConversation();
    withTurnAndAnswer(convId);
    auto r = c.remove(convId);
    ASSERT_TRUE(r.ok()) << r.raw;
    auto turns = svc.call("turns.list", {{"docId", tree.docId}, {"convId", convId}});
    // Once the conversation is gone, listing its turns must fail rather than return an empty list.
    EXPECT_FALSE(turns.ok());
    auto left = svc.app().db().read([&](Connection& conn) {
      auto st = conn.prepare(
          "SELECT (SELECT COUNT(*) FROM conversations WHERE id=?1) + (SELECT COUNT(*) FROM turns WHERE conversation_id=?1)");
      st.bind(1, convId);
      st.step();
      return st.integer(0);
    });
    EXPECT_EQ(left, 0);
  }
  // No answer is left without its turn.
  EXPECT_EQ(svc.app().db().read([](Connection& conn) {
    // Checked after all cases, because answers have no conversation column; any orphan from any
    // case shows here.
    auto st = conn.prepare("SELECT COUNT(*) FROM answers WHERE turn_id NOT IN (SELECT id FROM turns)");
    st.step();
    return st.integer(0);
  }), 0);
}

TEST_F(Conversations, TurnsKeepTheirQuestionAndBelongToTheirConversation) {
  std::string convId = paragraphConversation();
  std::string otherConv = paragraphConversation();
  auto hidden = svc.call("turns.create", {{"docId", tree.docId}, {"convId", convId}, {"question", "请提出意见和建议。"}, {"questionVisible", false}});
  ASSERT_TRUE(hidden.ok()) << hidden.raw;
  // questionVisible false is stored and echoed inside the question object.
  EXPECT_EQ(hidden.data()["question"]["questionVisible"], false);
  EXPECT_EQ(hidden.data()["conversationId"], convId);
  EXPECT_TRUE(hidden.data()["answers"].empty());
  // A new turn has no answers, and its current answer index still starts at 0.
  EXPECT_EQ(hidden.data()["currentAnswerIndex"], 0);
  // With no question given, the turn gets empty content and a visible question.
  auto plain = svc.call("turns.create", {{"docId", tree.docId}, {"convId", convId}});
  ASSERT_TRUE(plain.ok()) << plain.raw;
  EXPECT_EQ(plain.data()["question"]["content"], "");
  EXPECT_EQ(plain.data()["question"]["questionVisible"], true);

  auto list = svc.call("turns.list", {{"docId", tree.docId}, {"convId", convId}});
  ASSERT_EQ(list.data().size(), 2u);
  // Turns come back in creation order, so the first one made is first.
  EXPECT_EQ(list.data()[0]["id"], hidden.data()["id"]);

  std::string turnId = hidden.data()["id"];
  EXPECT_TRUE(svc.call("turns.get", {{"docId", tree.docId}, {"turnId", turnId}}).ok());
  // A turn looked up under a conversation it does not belong to must not be found.
  EXPECT_FALSE(svc.call("turns.get", {{"docId", tree.docId}, {"turnId", turnId}, {"convId", otherConv}}).ok());
  auto other = svc.makeTree("另一篇");
  EXPECT_FALSE(svc.call("turns.get", {{"docId", other.docId}, {"turnId", turnId}}).ok());
  // A conversation cannot take turns through an article it does not belong to.
  EXPECT_FALSE(svc.call("turns.create", {{"docId", other.docId}, {"convId", convId}, {"question", "x"}}).ok());
}

}  // namespace
}  // namespace quillora::test
