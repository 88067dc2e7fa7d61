/*
 * Tests unsaved-text snapshots through the service: one per target (a paragraph, or an article
 * attachment by type), replaced by each put and removed by drop. A snapshot is also removed when
 * its target goes or when it turns obsolete. Article bundles the ids made by makeTree with helpers
 * that save a version, put a snapshot against a base version and list the article's snapshots.
 * snapshotRows counts rows straight in the database, so the tests see what is stored and not only
 * what a reply shows.
 */
#include <gtest/gtest.h>
#include <functional>

#include "store/db.h"
#include "support/test_service.h"

namespace quillora {
namespace {

using test::json;
using test::TestService;

// Reads the table directly; this is how the tests see that an obsolete snapshot was deleted rather
// than merely filtered from a reply.
long long snapshotRows(TestService& svc) {
  return svc.app().db().read([](Connection& c) {
    auto st = c.prepare("SELECT count(*) FROM snapshots");
    st.step();
    return st.integer(0);
  });
}

struct Article {
  TestService::Tree tree;
  json paragraph;  // {docId, chapterId, paragraphId}
  // Saves a version of the paragraph and returns its id, or "" after a failed save, so callers can
  // use the result as a base id either way.
  std::string save(TestService& svc, const std::string& text) {
    json p = paragraph;
    p["content"] = text;
    auto r = svc.call("paragraphDrafts.create", p);
    EXPECT_TRUE(r.ok()) << r.raw;
    return r.ok() ? r.data()["id"].get<std::string>() : "";
  }
  // baseVersionId names the version the text was typed on; "" means it was typed before any
  // version existed.
  test::Reply put(TestService& svc, const std::string& text, const std::string& base) {
    return svc.call("snapshots.put", {{"docId", tree.docId}, {"paragraphId", tree.paragraphId},
                                      {"content", text}, {"baseVersionId", base}});
  }
  json get(TestService& svc) {
    auto r = svc.call("snapshots.get", {{"docId", tree.docId}});
    EXPECT_TRUE(r.ok()) << r.raw;
    return r.ok() ? r.data() : json::array();
  }
};

Article makeArticle(TestService& svc) {
  Article a;
  a.tree = svc.makeTree();
  a.paragraph = {{"docId", a.tree.docId}, {"chapterId", a.tree.chapterId}, {"paragraphId", a.tree.paragraphId}};
  return a;
}

TEST(Snapshots, OnePerTargetReplacedAndDropped) {
  TestService svc;
  Article a = makeArticle(svc);
  std::string v1 = a.save(svc, "第一稿");
  // The outline attachment must exist before a snapshot can target it; the refusal test shows an
  // unmade one gives NOT_FOUND.
  ASSERT_TRUE(svc.call("attachments.ensure", {{"docId", a.tree.docId}, {"type", "outline"}}).ok());

  ASSERT_TRUE(a.put(svc, "第一稿，改了一点", v1).ok());
  // A second put on the same paragraph replaces the first, so only the latest text is kept.
  auto second = a.put(svc, "第一稿，又改了", v1);
  ASSERT_TRUE(second.ok()) << second.raw;
  EXPECT_FALSE(second.data()["updatedAt"].get<std::string>().empty());
  // An attachment snapshot is a separate target from the paragraph, so the count becomes two.
  ASSERT_TRUE(svc.call("snapshots.put", {{"docId", a.tree.docId}, {"type", "outline"}, {"content", "大纲草稿"}}).ok());

  json got = a.get(svc);
  ASSERT_EQ(got.size(), 2u) << got.dump();
  EXPECT_EQ(snapshotRows(svc), 2);
  // The reply order is not fixed, so each entry is picked out by the key only it carries.
  json para = got[0].contains("paragraphId") ? got[0] : got[1];
  json outline = got[0].contains("type") ? got[0] : got[1];
  EXPECT_EQ(para["content"], "第一稿，又改了");
  EXPECT_EQ(para["baseVersionId"], v1);
  EXPECT_EQ(para["chapterId"], a.tree.chapterId);
  EXPECT_EQ(outline["type"], "outline");
  // A put without a base id stores "".
  EXPECT_EQ(outline["baseVersionId"], "");

  auto dropped = svc.call("snapshots.drop", {{"docId", a.tree.docId}, {"paragraphId", a.tree.paragraphId}});
  ASSERT_TRUE(dropped.ok()) << dropped.raw;
  EXPECT_TRUE(dropped.data()["dropped"]);
  // Dropping again finds nothing and reports false rather than failing.
  EXPECT_FALSE(svc.call("snapshots.drop", {{"docId", a.tree.docId}, {"paragraphId", a.tree.paragraphId}}).data()["dropped"]);
  ASSERT_EQ(a.get(svc).size(), 1u);
}

// Obsolete is decided by version ids and stored texts, never by clocks: text typed while a
// slow save ran is newer than the version that save made, whatever the times say.
TEST(Snapshots, ObsoleteOnlyWhenTheBaseMovedOnAndTheTextIsStored) {
  // Each case writes one snapshot, optionally saves one more version, then checks whether the
  // snapshot is still offered.
  struct Case {
    const char* name;
    bool baseIsFirstVersion;  // else typed on no version at all
    const char* snapshot;
    const char* savedAfter;  // a version saved after the snapshot was written; "" for none
    bool offered;
  } cases[] = {
      {"typed on the current version", true, "改过的文字", "", true},
      {"typed during a save, newer than what it stored", true, "第一稿，再加一句", "第一稿，", true},
      {"its own text was saved since", true, "第一稿，再加一句", "第一稿，再加一句", false},
      {"an older text, saved earlier, came back to", true, "第一稿", "别的文字", false},
      {"typed before any version, then other text saved", false, "开头", "另一个开头", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestService svc;
    Article a = makeArticle(svc);
    // Without a first version the snapshot's base is "", so any later save cannot be the base it
    // moved from.
    std::string v1 = c.baseIsFirstVersion ? a.save(svc, "第一稿") : "";
    ASSERT_TRUE(a.put(svc, c.snapshot, v1).ok());
    // An empty savedAfter means no later save; the check reads its first character.
    if (*c.savedAfter) a.save(svc, c.savedAfter);
    json got = a.get(svc);
    // Reading is what judges obsolescence. Second case: the base moved on, but the stored
    // version's text is a shorter one than the snapshot's, so the snapshot is kept. Third case:
    // the saved text equals the snapshot's, so it is deleted. Fourth case: the snapshot's text
    // equals the first version's, which is already stored.
    ASSERT_EQ(got.size(), c.offered ? 1u : 0u) << got.dump();
    if (c.offered) EXPECT_EQ(got[0]["content"], c.snapshot);
    // An obsolete one is gone for good, not only left out of this reply.
    EXPECT_EQ(snapshotRows(svc), c.offered ? 1 : 0);
  }
}

TEST(Snapshots, SavingExactlyTheTextDropsItSavingOtherTextKeepsIt) {
  TestService svc;
  Article a = makeArticle(svc);
  std::string v1 = a.save(svc, "旧");
  ASSERT_TRUE(a.put(svc, "新的文字", v1).ok());
  // The saved text is a prefix of the snapshot, so the snapshot still holds more and stays.
  a.save(svc, "新的");  // the save began before the last keystrokes
  EXPECT_EQ(snapshotRows(svc), 1);
  // Saving text equal to the snapshot removes the snapshot in the same save.
  a.save(svc, "新的文字");
  EXPECT_EQ(snapshotRows(svc), 0);
}

TEST(Snapshots, GoWithTheirParagraphChapterOrArticle) {
  struct Case {
    const char* name;
    const char* action;
    std::function<json(const TestService::Tree&)> params;
  } cases[] = {
      {"paragraph", "paragraphs.delete",
       [](const TestService::Tree& t) { return json{{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}}; }},
      {"chapter", "chapters.delete", [](const TestService::Tree& t) { return json{{"docId", t.docId}, {"chapterId", t.chapterId}}; }},
      {"article", "documents.delete", [](const TestService::Tree& t) { return json{{"docId", t.docId}}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestService svc;
    Article a = makeArticle(svc);
    Article other = makeArticle(svc);
    // Both snapshots use an empty base, so neither can become obsolete and only the deletion can
    // remove one.
    ASSERT_TRUE(a.put(svc, "没保存的字", "").ok());
    ASSERT_TRUE(other.put(svc, "另一篇的字", "").ok());
    auto r = svc.call(c.action, c.params(a.tree));
    ASSERT_TRUE(r.ok()) << r.raw;
    // Each delete reaches down to snapshots beneath its target and no further.
    EXPECT_EQ(snapshotRows(svc), 1) << "only the other article's snapshot is left";
    EXPECT_EQ(other.get(svc).size(), 1u);
  }
}

TEST(Snapshots, RefusalsWriteNothing) {
  TestService svc;
  Article a = makeArticle(svc);
  Article other = makeArticle(svc);
  struct Case {
    const char* name;
    json params;
    const char* errCode;
  } cases[] = {
      {"both targets", {{"docId", a.tree.docId}, {"paragraphId", a.tree.paragraphId}, {"type", "outline"}, {"content", "x"}}, "BAD_PARAM"},
      {"no target", {{"docId", a.tree.docId}, {"content", "x"}}, "BAD_PARAM"},
      {"no content", {{"docId", a.tree.docId}, {"paragraphId", a.tree.paragraphId}}, "BAD_PARAM"},
      {"another article's paragraph", {{"docId", a.tree.docId}, {"paragraphId", other.tree.paragraphId}, {"content", "x"}}, "NOT_FOUND"},
      {"unknown article", {{"docId", "nope"}, {"paragraphId", a.tree.paragraphId}, {"content", "x"}}, "NOT_FOUND"},
      {"attachment not made", {{"docId", a.tree.docId}, {"type", "outline"}, {"content", "x"}}, "NOT_FOUND"},
      {"too long", {{"docId", a.tree.docId}, {"paragraphId", a.tree.paragraphId}, {"content", std::string(100001, 'x')}}, "TOO_LONG"},
      {"base id of a wrong type", {{"docId", a.tree.docId}, {"paragraphId", a.tree.paragraphId}, {"content", "x"}, {"baseVersionId", 5}}, "BAD_PARAM"},
  };
  // Each put breaks one rule and must come back with its own error code; the count afterwards
  // shows none of them wrote a row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = svc.call("snapshots.put", c.params);
    EXPECT_FALSE(r.ok()) << r.raw;
    EXPECT_EQ(r.body.value("errCode", ""), c.errCode) << r.raw;
  }
  EXPECT_EQ(snapshotRows(svc), 0);
  // Listing snapshots of an unknown article is refused too, not answered with an empty list.
  EXPECT_EQ(svc.call("snapshots.get", {{"docId", "nope"}}).body.value("errCode", ""), "NOT_FOUND");
}

TEST(Snapshots, BackupsCarryThem) {
  TestService svc;
  Article a = makeArticle(svc);
  // The snapshot is written before the backup, so the backup holds it; dropping it afterwards lets
  // the restore show it came back from the backup.
  ASSERT_TRUE(a.put(svc, "备份里的字", "").ok());
  auto made = svc.call("backups.create");
  ASSERT_TRUE(made.ok()) << made.raw;
  ASSERT_TRUE(svc.call("snapshots.drop", {{"docId", a.tree.docId}, {"paragraphId", a.tree.paragraphId}}).ok());
  ASSERT_TRUE(svc.call("backups.restore", {{"id", made.data()["id"]}}).ok());
  json got = a.get(svc);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["content"], "备份里的字");
}

}  // namespace
}  // namespace quillora
