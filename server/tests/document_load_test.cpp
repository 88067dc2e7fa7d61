#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <set>
#include <sstream>
#include <vector>

#include "actions/document_stream.h"
#include "store/db.h"

#include "support/raw_client.h"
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

// Parameters that name no article, each refused before anything is read.
struct BadArticleParams {
  const char* name;
  json params;
};
std::vector<BadArticleParams> badArticleParams() {
  return {{"unknown article", {{"docId", "nope"}}}, {"missing id", json::object()}, {"wrong type", {{"docId", 5}}}};
}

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

  for (const auto& c : badArticleParams())
    for (const char* lang : {"zh", "en"}) {
      auto load = svc.call("documents.load", c.params, {{"X-Language", lang}});
      auto list = svc.call("chapters.list", c.params, {{"X-Language", lang}});
      EXPECT_FALSE(load.ok()) << c.name;
      EXPECT_EQ(load.status, list.status) << c.name;
      EXPECT_EQ(load.body, list.body) << c.name << " " << lang;
    }
}


// The streamed form's lines, each parsed; a line that is not JSON fails the test.
std::vector<json> records(const std::string& body) {
  std::vector<json> out;
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line)) out.push_back(json::parse(line));
  EXPECT_TRUE(body.empty() || body.back() == '\n') << "the last record is cut short";
  return out;
}

// The streamed records put back together in the whole reply's shape.
json merged(const std::vector<json>& recs) {
  json d = {{"paragraphs", json::object()}, {"paragraphDrafts", json::object()}, {"paragraphVersionCounts", json::object()}};
  for (const auto& r : recs) {
    const std::string type = r.at("type");
    if (type == "outline") {
      d["document"] = r["document"];
      d["chapters"] = r["chapters"];
    } else if (type == "chapter") {
      d["paragraphs"][r["chapterId"].get<std::string>()] = r["paragraphs"];
      d["paragraphDrafts"].update(r["paragraphDrafts"]);
      d["paragraphVersionCounts"].update(r["paragraphVersionCounts"]);
    } else if (type == "attachments") {
      d["attachments"] = r["attachments"];
      d["attachmentDrafts"] = r["attachmentDrafts"];
    }
  }
  return d;
}

std::vector<std::string> typesOf(const std::vector<json>& recs) {
  std::vector<std::string> out;
  for (const auto& r : recs) out.push_back(r.at("type"));
  return out;
}

// Collects what a streamed reply writes; `onWrite` runs before each piece is taken and may
// act between pieces (write to the database, fail).
struct RecordingWriter : ChunkWriter {
  std::string body;
  int writes = 0;
  std::function<void(int)> onWrite;
  bool write(std::string_view bytes) override {
    const int n = writes++;
    if (onWrite) onWrite(n);
    body.append(bytes);
    return true;
  }
};

TEST(DocumentStream, PiecesComeInOrderAndHoldWhatTheWholeReplyHolds) {
  Fixture f;
  auto r = f.svc.call("documents.open", {{"docId", f.docId}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_NE(r.headers.find("Content-Type")->second.find("application/x-ndjson"), std::string::npos);
  auto recs = records(r.raw);
  json chapters = f.svc.call("chapters.list", {{"docId", f.docId}}).data();
  EXPECT_EQ(typesOf(recs), (std::vector<std::string>{"outline", "chapter", "chapter", "chapter", "attachments", "end"}));
  for (std::size_t i = 0; i < chapters.size() && i + 1 < recs.size(); ++i) EXPECT_EQ(recs[i + 1]["chapterId"], chapters[i]["id"]);
  EXPECT_EQ(merged(recs), f.svc.call("documents.load", {{"docId", f.docId}}).data());
}

// The chunked reply ends with its terminator and the connection takes the next request. The
// reply says nothing of no-store: Chromium reports a no-store reply read through a stream
// reader as aborted after the page has read all of it.
TEST(DocumentStream, EndsWithTheTerminatorAndKeepsTheConnection) {
  Fixture f;
  test::RawClient c(f.svc.port());
  ASSERT_GE(c.fd, 0);
  const std::string body = json{{"docId", f.docId}}.dump();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(f.svc.port()) + "\r\n";
  ASSERT_TRUE(c.send("POST /api/documents.open HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n"
                     "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
  const std::string reply = c.receive(std::chrono::seconds(5), "\r\n0\r\n\r\n");
  const auto headEnd = reply.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos) << reply;
  std::string head = reply.substr(0, headEnd);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char ch) { return std::tolower(ch); });
  EXPECT_NE(head.find("transfer-encoding: chunked"), std::string::npos) << head;
  EXPECT_EQ(head.find("no-store"), std::string::npos) << head;
  EXPECT_EQ(head.find("connection: close"), std::string::npos) << head;
  ASSERT_GE(reply.size(), 7u);
  EXPECT_EQ(reply.substr(reply.size() - 7), "\r\n0\r\n\r\n") << "the reply ends with its terminator and nothing after it";
  EXPECT_NE(reply.find("{\"type\":\"end\"}"), std::string::npos);

  EXPECT_FALSE(c.closedByPeer(std::chrono::milliseconds(100)));
  ASSERT_TRUE(c.send("GET / HTTP/1.1\r\n" + host + "\r\n"));
  EXPECT_EQ(c.receive(std::chrono::seconds(5), "\r\n").rfind("HTTP/1.1 200", 0), 0u) << "the same connection answers the next request";
}

TEST(DocumentStream, ErrorsBeforeTheFirstPieceAreTheUsualErrorReply) {
  TestService svc;
  for (const auto& c : badArticleParams())
    for (const char* lang : {"zh", "en"}) {
      auto open = svc.call("documents.open", c.params, {{"X-Language", lang}});
      auto load = svc.call("documents.load", c.params, {{"X-Language", lang}});
      EXPECT_EQ(open.status, load.status) << c.name;
      EXPECT_EQ(open.body, load.body) << c.name << " " << lang;
    }
}

// A save that commits while the reply is being written is not seen in it, not even in the
// chapters still to come; the next open sees it.
TEST(DocumentStream, ReadsOneSnapshotWhileWritesGoOn) {
  Fixture f;
  json chapters = f.svc.call("chapters.list", {{"docId", f.docId}}).data();
  const std::string lastChapter = chapters.back()["id"];
  json para = f.svc.call("paragraphs.list", {{"docId", f.docId}, {"chapterId", lastChapter}}).data()[0];
  auto producer = articleStream(f.svc.app().db(), f.docId, Lang::Zh);

  RecordingWriter out;
  out.onWrite = [&](int n) {
    if (n != 1) return;
    auto saved = f.svc.call("paragraphDrafts.create",
                            {{"docId", f.docId}, {"chapterId", lastChapter}, {"paragraphId", para["id"]}, {"content", "写到一半时存的"}});
    ASSERT_TRUE(saved.ok()) << saved.raw;
  };
  ASSERT_TRUE(producer(out));
  auto recs = records(out.body);
  ASSERT_EQ(typesOf(recs).back(), "end");
  const std::string paraId = para["id"];
  json streamed = merged(recs);
  EXPECT_EQ(streamed["paragraphVersionCounts"][paraId], 3);
  EXPECT_EQ(streamed["paragraphs"][lastChapter][0]["currentDraftId"], para["currentDraftId"]);
  EXPECT_NE(out.body.find(para["currentDraftId"].get<std::string>()), std::string::npos);
  EXPECT_EQ(out.body.find("写到一半时存的"), std::string::npos);

  json after = f.svc.call("documents.load", {{"docId", f.docId}}).data();
  EXPECT_EQ(after["paragraphVersionCounts"][paraId], 4);
  EXPECT_EQ(after["paragraphDrafts"][paraId][0]["content"], "写到一半时存的");
}

// Once pieces are out, a failure can only be told as the last record: the client must see
// an error it can show, never an article that merely stops.
TEST(DocumentStream, AFailureAfterTheStartEndsWithAnErrorRecord) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* code;
    Lang lang;
    const char* words;
  } cases[] = {
      {"storage", [] { throw DbError(SQLITE_IOERR_READ, "disk I/O error"); }, "STORAGE_ERROR", Lang::En, "Reading the data file failed"},
      {"damaged file", [] { throw DbError(SQLITE_CORRUPT, "database disk image is malformed"); }, "STORAGE_CORRUPT", Lang::Zh, "数据文件已损坏"},
      {"anything else", [] { throw std::runtime_error("boom"); }, "INTERNAL", Lang::Zh, "没有完整打开"},
  };
  Fixture f;
  for (const auto& c : cases) {
    auto producer = articleStream(f.svc.app().db(), f.docId, c.lang);
    RecordingWriter out;
    out.onWrite = [&](int n) {
      if (n == 2) c.fail();
    };
    EXPECT_TRUE(producer(out)) << c.name << ": the reply must end properly so its last record is read";
    auto recs = records(out.body);
    EXPECT_EQ(typesOf(recs), (std::vector<std::string>{"outline", "chapter", "error"})) << c.name;
    EXPECT_EQ(recs.back()["errCode"], c.code) << c.name;
    EXPECT_NE(recs.back()["error"].get<std::string>().find(c.words), std::string::npos) << c.name << ": " << recs.back();
  }
  // The snapshots were given back: a save still goes through.
  auto t = f.svc.makeTree("之后");
  EXPECT_TRUE(f.svc.call("paragraphDrafts.create", {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}, {"content", "x"}}).ok());
}

// A client that stops reading ends the reply at once, and the snapshot is given back.
TEST(DocumentStream, AClientThatGoesAwayStopsTheReply) {
  Fixture f;
  struct Gone : ChunkWriter {
    int writes = 0;
    bool write(std::string_view) override { return ++writes < 2; }
  } gone;
  for (int i = 0; i < 8; ++i) {  // more than the pool's connections: none may stay held
    auto producer = articleStream(f.svc.app().db(), f.docId, Lang::Zh);
    gone.writes = 0;
    EXPECT_FALSE(producer(gone));
    EXPECT_EQ(gone.writes, 2);
  }
  EXPECT_TRUE(f.svc.call("documents.load", {{"docId", f.docId}}).ok());
}

}  // namespace
}  // namespace quillora

namespace quillora {
namespace {

// An article read out to a slow client holds a connection of its own: with more of them open
// than the pool has connections, a save still goes through at once.
TEST(DocumentStream, OpenStreamsLeaveThePoolToTheActions) {
  Fixture f;
  std::vector<HttpResponse::Producer> held;
  for (int i = 0; i < 6; ++i) held.push_back(articleStream(f.svc.app().db(), f.docId, Lang::Zh));
  auto saved = std::async(std::launch::async, [&] {
    return f.svc.call("documents.create", {{"title", "旁边"}, {"description", ""}, {"templateId", "novel"}}).ok();
  });
  const bool answered = saved.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  held.clear();  // lets a save that waited go on, so the test ends either way
  EXPECT_TRUE(answered) << "a save waited for a connection held by a stream";
  EXPECT_TRUE(saved.get());
}

}  // namespace
}  // namespace quillora
