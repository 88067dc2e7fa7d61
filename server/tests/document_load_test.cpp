#include <gtest/gtest.h>

#include <set>

#include "support/test_service.h"

namespace quillora {
namespace {

using test::json;
using test::TestService;

std::set<std::string> keys(const json& obj) {
  std::set<std::string> out;
  for (const auto& [k, v] : obj.items()) out.insert(k);
  return out;
}

// One article with the cases the batched load must get right: a paragraph with more versions
// than the first page whose current version is the oldest, a paragraph with no version, an
// empty chapter, an attachment whose current version is old and one with no versions.
struct Fixture {
  TestService svc;
  std::string docId;

  std::string addVersions(const json& where, const char* action, int n) {
    std::string first;
    for (int i = 0; i < n; ++i) {
      json p = where;
      p["content"] = "版本" + std::to_string(i) + "\n\"引号\"";
      auto r = svc.call(action, p);
      EXPECT_TRUE(r.ok()) << r.raw;
      if (i == 0) first = r.data()["id"];
    }
    return first;
  }

  Fixture() {
    auto t = svc.makeTree("批量载入");
    docId = t.docId;
    json p1 = {{"docId", docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}};
    std::string oldest = addVersions(p1, "paragraphDrafts.create", 9);
    json pick = p1;
    pick["currentDraftId"] = oldest;
    EXPECT_TRUE(svc.call("paragraphs.update", pick).ok());
    svc.call("paragraphs.create", {{"docId", docId}, {"chapterId", t.chapterId}, {"name", "空段"}});

    svc.call("chapters.create", {{"docId", docId}, {"title", "空章"}});
    auto ch3 = svc.call("chapters.create", {{"docId", docId}, {"title", "第三章"}}).data();
    for (int i = 0; i < 2; ++i) {
      auto para = svc.call("paragraphs.create", {{"docId", docId}, {"chapterId", ch3["id"]}, {"name", ""}}).data();
      addVersions({{"docId", docId}, {"chapterId", ch3["id"]}, {"paragraphId", para["id"]}}, "paragraphDrafts.create", 3);
    }

    svc.call("attachments.ensure", {{"docId", docId}, {"type", "outline"}});
    std::string oldAtt = addVersions({{"docId", docId}, {"type", "outline"}}, "attachmentDrafts.create", 8);
    EXPECT_TRUE(svc.call("attachments.update", {{"docId", docId}, {"type", "outline"}, {"currentDraftId", oldAtt}}).ok());
    svc.call("attachments.ensure", {{"docId", docId}, {"type", "characters"}});

    // A second article that must not leak into the first one's reply.
    auto other = svc.makeTree("旁文");
    addVersions({{"docId", other.docId}, {"chapterId", other.chapterId}, {"paragraphId", other.paragraphId}},
                "paragraphDrafts.create", 2);
  }
};

TEST(DocumentLoad, ReplyEqualsWhatThePerItemActionsGive) {
  Fixture f;
  auto& svc = f.svc;
  auto r = svc.call("documents.load", {{"docId", f.docId}});
  ASSERT_TRUE(r.ok()) << r.raw;
  const json& d = r.data();
  EXPECT_EQ(keys(d), (std::set<std::string>{"document", "chapters", "paragraphs", "paragraphDrafts",
                                            "paragraphVersionCounts", "attachments", "attachmentDrafts"}));
  EXPECT_EQ(d["document"], svc.call("documents.get", {{"docId", f.docId}}).data());

  json chapters = svc.call("chapters.list", {{"docId", f.docId}}).data();
  ASSERT_EQ(chapters.size(), 3u);
  EXPECT_EQ(d["chapters"], chapters);

  std::set<std::string> paragraphIds;
  EXPECT_EQ(d["paragraphs"].size(), chapters.size());
  for (const auto& ch : chapters) {
    json params = {{"docId", f.docId}, {"chapterId", ch["id"]}};
    json paragraphs = svc.call("paragraphs.list", params).data();
    EXPECT_EQ(d["paragraphs"][ch["id"].get<std::string>()], paragraphs) << ch["title"];
    for (const auto& para : paragraphs) {
      json vp = params;
      vp["paragraphId"] = para["id"];
      const std::string id = para["id"];
      paragraphIds.insert(id);
      // Only the current version is held at first, exactly as the per-item list gives it,
      // and the count tells the client how many more the list will bring.
      json all = svc.call("paragraphDrafts.list", vp).data();
      json current = json::array();
      for (const auto& v : all)
        if (v["id"] == para["currentDraftId"]) current.push_back(v);
      ASSERT_TRUE(d["paragraphDrafts"].contains(id)) << "paragraph without its current version";
      EXPECT_EQ(d["paragraphDrafts"][id], current) << para["name"];
      EXPECT_EQ(d["paragraphVersionCounts"][id], all.size()) << para["name"];
    }
  }
  EXPECT_EQ(keys(d["paragraphDrafts"]), paragraphIds);
  EXPECT_EQ(keys(d["paragraphVersionCounts"]), paragraphIds);
  EXPECT_TRUE(d["paragraphs"][chapters[1]["id"].get<std::string>()].empty());
  // The first paragraph's current version is its oldest of nine; the empty one has none.
  const json& firstChapter = d["paragraphs"][chapters[0]["id"].get<std::string>()];
  EXPECT_EQ(d["paragraphVersionCounts"][firstChapter[0]["id"].get<std::string>()], 9);
  EXPECT_EQ(d["paragraphDrafts"][firstChapter[0]["id"].get<std::string>()][0]["id"], firstChapter[0]["currentDraftId"]);
  EXPECT_EQ(d["paragraphDrafts"][firstChapter[1]["id"].get<std::string>()], json::array());
  EXPECT_EQ(d["paragraphVersionCounts"][firstChapter[1]["id"].get<std::string>()], 0);

  json attachments = svc.call("attachments.list", {{"docId", f.docId}}).data();
  EXPECT_EQ(d["attachments"], attachments);
  EXPECT_EQ(keys(d["attachmentDrafts"]), (std::set<std::string>{"outline", "characters"}));
  for (const auto& att : attachments) {
    json vp = {{"docId", f.docId}, {"type", att["type"]}, {"limit", 6}};
    EXPECT_EQ(d["attachmentDrafts"][att["type"].get<std::string>()], svc.call("attachmentDrafts.list", vp).data())
        << att["type"];
  }
  EXPECT_EQ(d["attachmentDrafts"]["outline"].size(), 7u);
}

TEST(DocumentLoad, AnEmptyArticleAndBadIdsAnswerLikeTheOtherActions) {
  TestService svc;
  auto doc = svc.call("documents.create", {{"title", "空"}, {"description", ""}, {"templateId", "novel"}}).data();
  auto empty = svc.call("documents.load", {{"docId", doc["id"]}});
  ASSERT_TRUE(empty.ok()) << empty.raw;
  for (const char* k : {"paragraphs", "paragraphDrafts", "paragraphVersionCounts", "attachmentDrafts"})
    EXPECT_TRUE(empty.data()[k].is_object() && empty.data()[k].empty()) << k;
  for (const char* k : {"chapters", "attachments"}) EXPECT_TRUE(empty.data()[k].is_array() && empty.data()[k].empty()) << k;

  struct Case {
    const char* name;
    json params;
  } cases[] = {{"unknown article", {{"docId", "nope"}}}, {"missing id", json::object()}, {"wrong type", {{"docId", 5}}}};
  for (const auto& c : cases)
    for (const char* lang : {"zh", "en"}) {
      auto load = svc.call("documents.load", c.params, {{"X-Language", lang}});
      auto list = svc.call("chapters.list", c.params, {{"X-Language", lang}});
      EXPECT_FALSE(load.ok()) << c.name;
      EXPECT_EQ(load.status, list.status) << c.name;
      EXPECT_EQ(load.body, list.body) << c.name << " " << lang;
    }
}

}  // namespace
}  // namespace quillora
