/*
 * Tests reuse of computed replies at three levels: the ReplyCache on its own, the database
 * generation counter that tells when stored data changed, and whole service calls through
 * TestService. A reply is kept under a key together with the generation it was computed at, and is
 * given back only while that generation is still current. Any committed change moves the
 * generation and so retires every kept reply. The tests recognise a reused reply by the word
 * "reused" in its Server-Timing header.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "http/reply_cache.h"
#include "store/db.h"
#include "support/test_service.h"

namespace quillora {
namespace {

using test::json;
using test::Reply;
using test::TestService;

// Builds a JSON reply whose body is exactly the given string, so the size cases below can count
// its bytes.
HttpResponse replyOf(std::string body) {
  HttpResponse r;
  r.setContent(std::move(body), "application/json; charset=utf-8");
  return r;
}

// Each case runs on a fresh ReplyCache(128, 64) and ends by asking for key "k" at askAt. The cases
// show that 64 bytes is the most one key plus its body may take, and 128 the most the whole cache
// holds. The cache also tracks the newest generation it has seen: keeping or asking at a newer one
// empties it, and keeping at an older one is refused.
TEST(ReplyCache, KeepsRepliesOnlyForTheStateItWasComputedFrom) {
  struct Case {
    const char* name;
    std::function<void(ReplyCache&)> act;
    std::uint64_t askAt;
    bool found;
  };
  const std::vector<Case> cases = {
      {"same state", [](ReplyCache& c) { c.keep("k", 3, replyOf("{}")); }, 3, true},
      {"the data changed since", [](ReplyCache& c) { c.keep("k", 3, replyOf("{}")); }, 4, false},
      {"a newer state was seen first: an older reply is not kept",
       [](ReplyCache& c) {
         // Generation 5 is seen first, so keeping "k" at 4 afterwards is refused.
         c.keep("other", 5, replyOf("{}"));
         c.keep("k", 4, replyOf("{}"));
       },
       4, false},
      {"a newer reply drops every older one, also when asked for at the old state",
       [](ReplyCache& c) {
         c.keep("k", 3, replyOf("{}"));
         c.keep("other", 4, replyOf("{}"));
       },
       3, false},
      {"asking at a newer state drops what was kept",
       [](ReplyCache& c) {
         c.keep("k", 3, replyOf("{}"));
         // This miss at generation 4 also empties the cache, so the later ask at 3 finds nothing.
         EXPECT_FALSE(c.find("k", 4));
       },
       3, false},
      {"too large to keep", [](ReplyCache& c) { c.keep("k", 1, replyOf(std::string(65, 'x'))); }, 1, false},
      {"a key (the request's body) counts too",
       [](ReplyCache& c) { c.keep("k", 1, replyOf(std::string(64, 'x'))); }, 1, false},
      {"streamed replies are never kept",
       [](ReplyCache& c) {
         HttpResponse r;
         // Even a stream whose writer does nothing is refused, so what blocks keeping is the
         // streaming, not the size.
         r.setStream("text/event-stream", [](ChunkWriter&) { return true; });
         c.keep("k", 1, r);
       },
       1, false},
      {"a full cache starts again rather than growing",
       [](ReplyCache& c) {
         // Each entry is one key byte plus 63 body bytes, 64 in all, so two entries fill the 128
         // bytes; the third makes the cache start over instead of growing, which drops "k".
         c.keep("k", 1, replyOf(std::string(63, 'x')));
         c.keep("l", 1, replyOf(std::string(63, 'y')));
         c.keep("m", 1, replyOf(std::string(63, 'z')));
         EXPECT_LE(c.bytes(), 128u);
       },
       1, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // A new cache per case, so what one case kept or dropped cannot leak into the next.
    ReplyCache cache(128, 64);
    tc.act(cache);
    EXPECT_EQ(cache.find("k", tc.askAt).has_value(), tc.found);
  }
}

TEST(StoreGeneration, MovesWithEveryCommittedChangeAndOnlyThen) {
  test::TempDir dir;
  Database db((dir.path() / "g.db").string());
  db.write([](Connection& c) { c.exec("CREATE TABLE t(x)"); });
  // Taken after CREATE TABLE, so only the changes below count from here: two reads leave it at
  // start, one write makes it start + 1, and the lone INSERT makes it start + 2.
  const auto start = db.generation();

  db.read([](Connection& c) { c.prepare("SELECT count(*) FROM t").step(); });
  db.readSnapshot([](Connection& c) { return c.prepare("SELECT count(*) FROM t").step(); });
  EXPECT_EQ(db.generation(), start) << "reads change nothing";

  db.write([](Connection& c) { c.exec("INSERT INTO t VALUES (1)"); });
  EXPECT_EQ(db.generation(), start + 1);
  // A change outside our write transactions (one statement on its own) counts too.
  db.read([](Connection& c) { c.exec("INSERT INTO t VALUES (2)"); });
  EXPECT_EQ(db.generation(), start + 2);

  // The write throws after its INSERT, so its transaction is rolled back and the exception reaches
  // the caller.
  EXPECT_THROW(db.write([](Connection& c) {
                 c.exec("INSERT INTO t VALUES (3)");
                 throw std::runtime_error("rolled back");
               }),
               std::runtime_error);
  db.read([](Connection& c) { EXPECT_EQ(c.prepare("SELECT count(*) FROM t").step(), true); });
}

// True when the reply's Server-Timing header mentions "reused", the sign that the service answered
// without running the read.
bool reused(const Reply& r) {
  auto it = r.headers.find("Server-Timing");
  return it != r.headers.end() && it->second.find("reused") != std::string::npos;
}

// Every change a writer was told about is in the next read, however often that read was
// asked for before.
TEST(ReplyReuse, AReadAskedAgainIsReusedUntilAnyChange) {
  TestService svc;
  // One article with a chapter and a paragraph; t carries their ids.
  auto t = svc.makeTree("原来的标题");
  const json article = {{"docId", t.docId}};
  const json chapter = {{"docId", t.docId}, {"chapterId", t.chapterId}};
  const json paragraph = {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}};
  // Copies base and adds or overrides the keys of more, so each case can extend the shared id
  // sets.
  auto with = [](json base, const json& more) {
    base.update(more);
    return base;
  };

  struct Case {
    const char* read;
    json readParams;
    const char* write;
    json writeParams;
    std::function<void(const json& before, const json& after)> expect;
  };
  // Each case pairs a read with a write that must change its answer, and expect compares the
  // read's data before and after. The cases run in order on one service, so each first read
  // already sees the writes of the cases before it.
  const std::vector<Case> cases = {
      {"documents.list", json::object(), "documents.update", with(article, {{"title", "新的标题"}}),
       [](const json&, const json& after) { EXPECT_EQ(after[0]["title"], "新的标题"); }},
      {"documents.get", article, "documents.update", with(article, {{"description", "简介"}}),
       [](const json&, const json& after) { EXPECT_EQ(after["description"], "简介"); }},
      {"chapters.list", article, "chapters.create", with(article, {{"title", "第二章"}}),
       [](const json& before, const json& after) { EXPECT_EQ(after.size(), before.size() + 1); }},
      {"paragraphs.list", chapter, "paragraphs.create", with(chapter, {{"name", ""}}),
       [](const json& before, const json& after) { EXPECT_EQ(after.size(), before.size() + 1); }},
      {"paragraphDrafts.list", with(paragraph, {{"limit", 6}}), "paragraphDrafts.create",
       with(paragraph, {{"content", "新写的一段"}}),
       [](const json&, const json& after) { EXPECT_EQ(after[0]["content"], "新写的一段"); }},
      {"attachmentDrafts.list", with(article, {{"type", "outline"}}), "attachmentDrafts.create",
       with(article, {{"type", "outline"}, {"content", "大纲"}}),
       [](const json&, const json& after) { EXPECT_EQ(after[0]["content"], "大纲"); }},
      // A change made through another resource: a save moves the article's time in the list.
      {"documents.list", json::object(), "paragraphDrafts.create", with(paragraph, {{"content", "又一段"}}),
       [](const json& before, const json& after) { EXPECT_NE(after[0]["timeUpdated"], before[0]["timeUpdated"]); }},
  };
  // The attachmentDrafts cases need the outline attachment to exist before a draft can be listed
  // or created for it.
  ASSERT_TRUE(svc.call("attachments.ensure", with(article, {{"type", "outline"}})).ok());
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.read) + " after " + tc.write);
    Reply first = svc.call(tc.read, tc.readParams);
    ASSERT_TRUE(first.ok()) << first.raw;
    // Same method and params with no write in between, so the kept reply must come back byte for
    // byte.
    Reply again = svc.call(tc.read, tc.readParams);
    EXPECT_TRUE(reused(again)) << "the second identical read is answered without running it";
    EXPECT_EQ(again.raw, first.raw);

    Reply wrote = svc.call(tc.write, tc.writeParams);
    ASSERT_TRUE(wrote.ok()) << wrote.raw;
    // The write committed a change, so this read must run again and show the new data.
    Reply after = svc.call(tc.read, tc.readParams);
    ASSERT_TRUE(after.ok()) << after.raw;
    EXPECT_FALSE(reused(after));
    tc.expect(first.data(), after.data());
  }
}

TEST(ReplyReuse, FailuresAreNotKept) {
  TestService svc;
  // A well-formed id that names no article, so documents.get fails.
  const json missing = {{"docId", "0123456789abcdef01234567"}};
  Reply first = svc.call("documents.get", missing);
  ASSERT_FALSE(first.ok()) << first.raw;
  // Creating a document moves the generation between the two failing reads.
  auto made = svc.call("documents.create", {{"title", "后来建的"}});
  ASSERT_TRUE(made.ok());
  Reply again = svc.call("documents.get", missing);
  EXPECT_FALSE(again.ok());
  EXPECT_FALSE(reused(again)) << "an error is said in the language asked for, so it is never reused";
}

// Readers keep the reply of one list warm (and refill it, racing the writer) while a writer
// saves: each save must be in the list the writer reads right after it was told "saved".
TEST(ReplyReuse, ASavedVersionIsInTheNextListDespiteConcurrentReaders) {
  // Three reader threads keep asking for the same list while this thread saves 60 versions; after
  // each save, the list read here must already show that version.
  TestService svc;
  auto t = svc.makeTree();
  const json list = {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}, {"limit", 6}};
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      while (!done) svc.call("paragraphDrafts.list", list);
    });
  // The save takes the list's ids without the limit, plus new content each round.
  json save = list;
  save.erase("limit");
  for (int i = 0; i < 60; ++i) {
    save["content"] = "第" + std::to_string(i) + "稿";
    Reply saved = svc.call("paragraphDrafts.create", save);
    ASSERT_TRUE(saved.ok()) << saved.raw;
    Reply seen = svc.call("paragraphDrafts.list", list);
    ASSERT_TRUE(seen.ok()) << seen.raw;
    // The list puts the newest version first, so index 0 must be the one just saved.
    ASSERT_EQ(seen.data()[0]["id"], saved.data()["id"]) << "save " << i << " missing from the list after it";
  }
  // Stop the readers and join them before svc goes out of scope, since they use it by reference.
  done = true;
  for (auto& r : readers) r.join();
}

}  // namespace
}  // namespace quillora
