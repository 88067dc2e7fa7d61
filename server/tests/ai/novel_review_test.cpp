/*
 * Tests the whole-novel review. The pure helpers come first: planning chapter parts, parsing
 * chapter-pass replies, the budgeted story memory and the prompts. Then the service runs end to
 * end against the fake provider's scripted model. The NovelReview fixture starts the provider and
 * points settings at it with a 6000-character context budget. It then imports a 40-chapter text
 * and adds an outline note. Tests plan, read units in plan order through novelReview.readChapter,
 * and finish with the novel review as a chat turn. The provider's recorded requests show what the
 * service sent, so tests clear them with resetRequests before the step they inspect.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "ai/chapter_pass_prompt.h"
#include "ai/novel_plan.h"
#include "ai/story_memory.h"
#include "ai/text_budget.h"
#include "chat_client.h"
#include "fake_provider.h"
#include "support/test_service.h"

namespace quillora::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// ---- Pure pieces ---------------------------------------------------------------------------

TEST(NovelPlan, LongChaptersAreCutBetweenParagraphsAndEveryPartFitsItsShare) {
  const std::string p300(300, 'a');
  struct Case {
    const char* name;
    std::vector<std::string> paragraphs;
    std::size_t share;
    std::vector<std::vector<int>> parts;  // paragraph numbers of each part
  };
  // Four 300-character paragraphs at a share of 700 fit two per part, since a third would make
  // 900. One 900-character paragraph at 400 is cut inside into three parts, all numbered 1. An
  // empty paragraph gives no piece but the next one keeps number 3. An all-empty chapter plans
  // nothing.
  const Case cases[] = {
      {"fits whole", {p300, p300}, 1000, {{1, 2}}},
      {"cut between paragraphs", {p300, p300, p300, p300}, 700, {{1, 2}, {3, 4}}},
      {"empty paragraphs keep their numbers", {p300, "", p300}, 1000, {{1, 3}}},
      {"a paragraph longer than a part is cut inside", {std::string(900, 'b')}, 400, {{1}, {1}, {1}}},
      {"no text, no pass", {"", ""}, 1000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A single chapter with id "c1" and title "一"; each unit is one of its parts.
    auto units = planPasses({{"c1", "一", c.paragraphs}}, c.share);
    ASSERT_EQ(units.size(), c.parts.size());
    std::size_t textChars = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
      // Every part fits the share, is numbered from 0, and carries the total part count.
      EXPECT_LE(units[i].chars, c.share);
      EXPECT_EQ(units[i].part, static_cast<int>(i));
      EXPECT_EQ(units[i].parts, static_cast<int>(units.size()));
      std::vector<int> numbers;
      for (const auto& piece : units[i].pieces) {
        numbers.push_back(piece.number);
        // Sums the bytes of every piece. Matching the paragraphs' total shows the pieces neither
        // overlap nor drop text.
        textChars += piece.text.size();
      }
      EXPECT_EQ(numbers, c.parts[i]);
    }
    std::size_t want = 0;
    for (const auto& p : c.paragraphs) want += p.size();
    EXPECT_EQ(textChars, want) << "every character is read exactly once";
  }
}

// Editing chapter 2 leaves chapter 1's digest unchanged, while renaming chapter 1 alone changes
// it, so the title is part of what the digest covers.
TEST(NovelPlan, ADigestChangesWithTheChapterAndOnlyWithIt) {
  auto a = planPasses({{"c1", "一", {"甲。"}}, {"c2", "二", {"乙。"}}}, 1000);
  auto b = planPasses({{"c1", "一", {"甲。"}}, {"c2", "二", {"乙！"}}}, 1000);
  auto renamed = planPasses({{"c1", "一章", {"甲。"}}, {"c2", "二", {"乙。"}}}, 1000);
  EXPECT_EQ(a[0].digest, b[0].digest);
  EXPECT_NE(a[1].digest, b[1].digest);
  EXPECT_NE(a[0].digest, renamed[0].digest);
}

TEST(ChapterPassReply, TheShapeIsCheckedAndWhatIsWrongIsNamed) {
  struct Case {
    const char* reply;
    bool ok;
    const char* problemHas;
  };
  // Fenced JSON and an object embedded in prose are both accepted. For the rejected cases, only a
  // substring of the English problem text is matched.
  const Case cases[] = {
      {R"({"summary":"她回到镇上。","facts":[{"kind":"character","subject":"林晚","fact":"十七岁","paragraph":2}],"notes":["节奏好"]})", true, ""},
      {"```json\n{\"summary\":\"s\",\"facts\":[],\"notes\":[]}\n```", true, ""},
      {"Here it is: {\"summary\":\"s\"} hope it helps", true, ""},
      {"这一章写得很好。", false, "not a JSON object"},
      {"[1,2,3]", false, "not a JSON object"},
      {R"({"summary":"  ","facts":[]})", false, "no summary"},
      {R"({"summary":5})", false, "no summary"},
      {R"({"summary":"s","facts":{"a":1}})", false, "facts are not a list"},
      {R"({"summary":"s","facts":["林晚十七岁"]})", false, "not an object"},
      {R"({"summary":"s","facts":[{"kind":"character","fact":"十七岁"}]})", false, "subject or fact"},
      {R"({"summary":"s","notes":"好"})", false, "notes are not a list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    Text problem;
    // The part here covers paragraphs 1 to 3 of chapter 4, the same shape the next test uses to
    // reject paragraph 9.
    auto r = parseChapterPassReply(c.reply, 4, 1, 3, problem);
    EXPECT_EQ(r.has_value(), c.ok);
    if (!c.ok) EXPECT_NE(problem.en.find(c.problemHas), std::string::npos) << problem.en;
  }
}

TEST(ChapterPassReply, FactsTakeTheirChapterAndOnlyParagraphsOfThePart) {
  Text problem;
  auto r = parseChapterPassReply(
      R"({"summary":"s","facts":[{"kind":"character","subject":"林晚","fact":"十七岁","paragraph":2},
          {"kind":"weather","subject":"镇","fact":"下雨","paragraph":9},{"kind":"place","subject":"镇","fact":"在河边","paragraph":"2"}]})",
      7, 1, 3, problem);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->facts.size(), 3u);
  EXPECT_EQ(r->facts[0].chapter, 7);
  EXPECT_EQ(r->facts[0].paragraph, 2);
  // The unknown kind "weather" comes back as "other". Paragraph 9 lies outside 1 to 3 and "2" is a
  // string, not a number, so both become 0.
  EXPECT_EQ(r->facts[1].kind, "other");
  EXPECT_EQ(r->facts[1].paragraph, 0) << "a paragraph outside the part is not trusted";
  EXPECT_EQ(r->facts[2].paragraph, 0);
  // Round trip through toJson and fromJson, with the chapter passed again, keeps the fact text and
  // paragraph.
  auto back = ChapterPassResult::fromJson(r->toJson(), 7);
  EXPECT_EQ(back.facts[0].text, "十七岁");
  EXPECT_EQ(back.facts[0].paragraph, 2);
}

TEST(StoryMemory, AContradictionSurvivesTheBudget) {
  StoryMemory m;
  m.add({"character", "林晚", "十七岁", 3, 1});
  m.add({"character", "林晚", "十七岁", 5, 2});  // said again: kept once, at its first place
  // Dozens of filler facts push the memory far past small budgets. Both ages, from chapter 3 and
  // chapter 62, must still appear at 400, 800 and 2000 characters, with a note that older entries
  // were left out.
  for (int c = 4; c < 60; ++c) m.add({"event", "集市", "第" + std::to_string(c) + "天赶集，人山人海，热闹非凡", c, 1});
  for (int c = 4; c < 30; ++c) m.add({"character", "林晚", "在第" + std::to_string(c) + "章换了一件衣裳", c, 1});
  m.add({"character", "林晚", "二十岁", 62, 4});
  const std::string whole = m.render(1000000, Lang::Zh);
  EXPECT_NE(whole.find("十七岁（第3章第1段）"), std::string::npos) << whole;
  // The repeat from chapter 5 is not listed as a second place.
  EXPECT_EQ(whole.find("第5章第2段"), std::string::npos);

  for (std::size_t budget : {400u, 800u, 2000u}) {
    SCOPED_TRACE(budget);
    const std::string cut = m.render(budget, Lang::Zh);
    EXPECT_LE(textChars(cut), budget);
    EXPECT_NE(cut.find("十七岁（第3章第1段）"), std::string::npos) << cut;
    EXPECT_NE(cut.find("二十岁（第62章第4段）"), std::string::npos) << cut;
    EXPECT_NE(cut.find("略去较早的"), std::string::npos);
  }
  // The English rendering writes places as "(ch. 3 ¶1)".
  EXPECT_NE(m.render(100000, Lang::En).find("(ch. 3 ¶1)"), std::string::npos);
}

TEST(NovelPrompts, BothLanguagesAskForTheShapeTheParserChecks) {
  ChapterPassInput in;
  in.chapter = 3;
  in.chapters = 40;
  in.title = "归乡";
  in.text = "[¶1] 她回来了。";
  in.memory = "[人物]\n- 林晚：十七岁（第1章第1段）\n";
  in.summaryChars = 150;
  for (Lang lang : {Lang::Zh, Lang::En}) {
    json m = chapterPassMessages(in, lang);
    const std::string system = m[0]["content"], user = m[1]["content"];
    EXPECT_NE(system.find("150"), std::string::npos);
    for (const char* field : {"\"summary\"", "\"facts\"", "\"notes\"", "\"paragraph\""}) EXPECT_NE(system.find(field), std::string::npos) << field;
    EXPECT_NE(user.find(in.memory), std::string::npos);
    // Chapter 3's prompt refers to the chapters before it, 1 to 2, in whichever language it is
    // written.
    EXPECT_NE(user.find(lang == Lang::Zh ? "第1章至第2章" : "chapters 1 to 2"), std::string::npos) << user;
    const std::string final = novelReviewPrompt("strict", "MATERIAL", json("人物年龄"), lang);
    // The final prompt must show the "(#chN-pM)" link form the fake provider's final pass also
    // writes, and fence the material between lines of ten '='.
    EXPECT_NE(final.find("(#ch12-p3)"), std::string::npos);
    EXPECT_NE(final.find("==========\nMATERIAL\n=========="), std::string::npos);
    EXPECT_NE(final.find("人物年龄"), std::string::npos);
  }
  EXPECT_NE(chapterPassVersion(Lang::Zh), chapterPassVersion(Lang::En));
}

// ---- Through the service, with the scripted provider ------------------------------------

// The user message of each chapter pass the provider received, in order.
std::vector<std::string> chapterPassTexts(const std::vector<json>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests) {
    // Takes the last message's content; only chapter passes carry "[¶" marks, so the final-pass
    // request is left out.
    const std::string user = r["messages"].back()["content"];
    if (user.find("[¶") != std::string::npos) out.push_back(user);
  }
  return out;
}

class NovelReview : public ::testing::Test {
 protected:
  // Forty chapters of roughly 800 characters each exceed the 6000-character budget several times
  // over, so the plan cannot send the book whole.
  static constexpr int kChapters = 40;
  static constexpr long long kBudget = 6000;

  void SetUp() override {
    ASSERT_GT(provider.start(), 0);
    svc = std::make_unique<TestService>();
    configure({{"apiBaseUrl", provider.baseUrl()}, {"model", "fake-novel"}, {"contextBudget", kBudget}});
    std::string text;
    // Each chapter opens with a heading line "第k章 标题k" and a blank line; the setup then requires
    // the import to yield exactly 40 chapters.
    for (int k = 1; k <= kChapters; ++k) text += "第" + std::to_string(k) + "章 " + title(k) + "\n\n" + chapterText(k) + "\n\n";
    auto doc = svc->call("documents.importText", {{"title", "长篇"}, {"content", text}});
    ASSERT_TRUE(doc.ok()) << doc.raw;
    docId = doc.data()["id"];
    auto ch = svc->call("chapters.list", {{"docId", docId}});
    ASSERT_TRUE(ch.ok()) << ch.raw;
    for (const auto& c : ch.data()) chapterIds.push_back(c["id"]);
    ASSERT_EQ(chapterIds.size(), static_cast<std::size_t>(kChapters));
    // The outline note exists so every chapter-pass request can be checked to carry it.
    ASSERT_TRUE(svc->call("attachments.ensure", {{"docId", docId}, {"type", "outline"}}).ok());
    auto outline = svc->call("attachmentDrafts.create", {{"docId", docId}, {"type", "outline"}, {"content", "大纲：林晚回到青石镇。"}});
    ASSERT_TRUE(outline.ok()) << outline.raw;
  }
  void TearDown() override {
    // The service is reset before the provider it was configured to call is stopped, the reverse
    // of SetUp.
    svc.reset();
    provider.stop();
  }

  static std::string title(int k) { return "标题" + std::to_string(k); }
  // About 800 characters a chapter, so the article is well over the budget; chapter 3 and
  // chapter 12 disagree about an age.
  static std::string chapterText(int k, const std::string& extra = "") {
    std::string first = "第" + std::to_string(k) + "章开篇，雨落在青石镇。";
    // These marks are what the fake provider turns into facts. They sit in the chapter's first
    // paragraph, so the facts come back as paragraph 1.
    if (k == 3) first += "【character|林晚|十七岁】";
    if (k == 12) first += "【character|林晚|二十岁】";
    if (k == 5) first += "【place|青石镇|在河的北岸】";
    std::string body;
    // Fifty repeats of a 15-character sentence give 750 characters, plus the opening line.
    for (int i = 0; i < 50; ++i) body += "街上的人来来往往，谁也不说话。";
    return first + extra + body;
  }

  void configure(const json& settings) {
    auto r = svc->call("settings.update", settings);
    ASSERT_TRUE(r.ok()) << r.raw;
  }
  Reply plan() { return svc->call("novelReview.plan", {{"docId", docId}}); }
  Reply read(const json& unit) {
    return svc->call("novelReview.readChapter", {{"docId", docId}, {"chapterId", unit["chapterId"]}, {"part", unit["part"]}});
  }
  // Reads the units of the plan in order, the first `limit` of them; returns the replies.
  std::vector<Reply> readAll(std::size_t limit = 1000) {
    Reply p = plan();
    EXPECT_TRUE(p.ok()) << p.raw;
    std::vector<Reply> out;
    for (const auto& u : p.data()["units"]) {
      // Checked before reading, so at most limit units are read.
      if (out.size() == limit) break;
      out.push_back(read(u));
      EXPECT_TRUE(out.back().ok()) << out.back().raw;
    }
    return out;
  }
  ChatReply finalPass() {
    auto conv = svc->call("conversations.create", {{"docId", docId}, {"type", "casual"}, {"parentId", docId}});
    EXPECT_TRUE(conv.ok()) << conv.raw;
    auto turn = svc->call("turns.create", {{"docId", docId}, {"convId", conv.data()["id"]}, {"question", "请通读全书并审阅。"}, {"questionVisible", false}});
    EXPECT_TRUE(turn.ok()) << turn.raw;
    // The review runs through the chat endpoint with reviewType "novel", after a turn whose
    // question is hidden.
    return postChat(svc->port(), {{"docId", docId}, {"convId", conv.data()["id"]}, {"turnId", turn.data()["id"]},
                                  {"messages", {{{"role", "user"}, {"content", "请通读全书并审阅。"}}}}, {"reviewType", "novel"}});
  }

  fake::FakeProvider provider;
  std::unique_ptr<TestService> svc;
  std::string docId;
  std::vector<std::string> chapterIds;
};

TEST_F(NovelReview, AFortyChapterNovelIsReadEndToEnd) {
  Reply p = plan();
  ASSERT_TRUE(p.ok()) << p.raw;
  // The book does not fit, and there is one request per chapter plus the final pass, 41 in all,
  // since each chapter here fits in a single part.
  EXPECT_FALSE(p.data()["fits"]);
  EXPECT_GT(p.data()["cutChars"].get<long long>(), 20000);
  EXPECT_EQ(p.data()["chapters"], kChapters);
  EXPECT_EQ(p.data()["requests"], kChapters + 1);
  EXPECT_GT(p.data()["chars"].get<long long>(), 40000);

  std::vector<Reply> replies = readAll();
  ASSERT_EQ(replies.size(), static_cast<std::size_t>(kChapters));
  auto sent = chapterPassTexts(provider.requests());
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kChapters));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i + 1);
    // Memory, outline and chapter text together stay within the budget in every chapter-pass
    // request.
    EXPECT_LE(textChars(sent[i]), static_cast<std::size_t>(kBudget)) << "each request within the budget";
    EXPECT_NE(sent[i].find("第" + std::to_string(i + 1) + "章开篇"), std::string::npos) << "chapters in order";
    EXPECT_NE(sent[i].find("大纲：林晚回到青石镇。"), std::string::npos) << "the notes go along";
    // The memory is passed on: what chapter 3 established reaches every later chapter.
    EXPECT_EQ(sent[i].find("十七岁（第3章第1段）") != std::string::npos, i + 1 > 3) << sent[i].substr(0, 600);
    // Every unit in this first run is freshly read, none from storage.
    EXPECT_EQ(replies[i].data()["cached"], false);
  }
  // replies[2] is chapter 3, whose mark supplies the subject checked here.
  EXPECT_EQ(replies[2].data()["facts"][0]["subject"], "林晚");

  // Cleared so the final pass is the only request recorded.
  provider.resetRequests();
  ChatReply review = finalPass();
  EXPECT_TRUE(review.done) << review.error;
  auto finalRequests = provider.requests();
  ASSERT_EQ(finalRequests.size(), 1u);
  const std::string system = finalRequests[0]["messages"][0]["content"];
  // The system message may exceed the budget by up to 2000 characters for the task text around the
  // material.
  EXPECT_LE(textChars(system), static_cast<std::size_t>(kBudget) + 2000) << "the material within the budget, the task beside it";
  // Each chapter's summary from the fake replies, "第k章摘要", reaches the final pass.
  for (int k = 1; k <= kChapters; ++k) EXPECT_NE(system.find("第" + std::to_string(k) + "章摘要"), std::string::npos) << k;
  EXPECT_NE(system.find("二十岁（第12章第1段）"), std::string::npos);
  // The fake provider turned the memory line's place into a link, so the link in the review shows
  // the line reached the final pass.
  EXPECT_NE(review.content.find("[第12章第1段](#ch12-p1)"), std::string::npos) << review.content;
}

TEST_F(NovelReview, AStoppedRunResumesWhereItStopped) {
  // After ten reads the plan counts 30 unread chapters and 31 requests: those 30 plus the final
  // pass.
  readAll(10);
  Reply p = plan();
  EXPECT_EQ(p.data()["unread"], kChapters - 10);
  EXPECT_EQ(p.data()["requests"], kChapters - 10 + 1);
  provider.resetRequests();
  std::vector<Reply> replies = readAll();
  auto sent = chapterPassTexts(provider.requests());
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kChapters - 10));
  // readAll starts again from the first unit. The first ten replies come from storage, and no
  // request is sent for them.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(replies[i].data()["cached"], true) << i;
  // sent[0] is the first request actually made, which must be chapter 11.
  EXPECT_NE(sent[0].find("第11章开篇"), std::string::npos);
  // What the first ten chapters told the memory is still passed on.
  EXPECT_NE(sent[1].find("在河的北岸（第5章第1段）"), std::string::npos);
}

TEST_F(NovelReview, AfterOneChapterIsEditedOnlyThatOneIsReadAgain) {
  readAll();
  // chapterIds[6] is chapter 7.
  auto paras = svc->call("paragraphs.list", {{"docId", docId}, {"chapterId", chapterIds[6]}});
  ASSERT_TRUE(paras.ok()) << paras.raw;
  // Replacing the first paragraph with chapter 7's text plus one sentence changes only chapter 7's
  // content.
  auto edit = svc->call("paragraphDrafts.create", {{"docId", docId}, {"chapterId", chapterIds[6]}, {"paragraphId", paras.data()[0]["id"]},
                                                  {"content", chapterText(7, "她改了主意。")}});
  ASSERT_TRUE(edit.ok()) << edit.raw;
  // One chapter pass plus the final pass.
  EXPECT_EQ(plan().data()["requests"], 2);
  provider.resetRequests();
  readAll();
  auto sent = chapterPassTexts(provider.requests());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("她改了主意。"), std::string::npos);
  // With every chapter read again, the final pass is allowed.
  EXPECT_TRUE(finalPass().done);
}

TEST_F(NovelReview, AMalformedReplyIsAskedForOnceMoreThenShownWithTheProvidersText) {
  struct Case {
    const char* mark;
    bool ok;
  };
  // 〔坏一次〕 gets prose first and then a parsable retry, so the read succeeds. 〔坏回复〕 gets prose both
  // times, so it fails. Either way exactly two requests are sent.
  for (const Case c : {Case{"〔坏一次〕", true}, Case{"〔坏回复〕", false}}) {
    SCOPED_TRACE(c.mark);
    auto paras = svc->call("paragraphs.list", {{"docId", docId}, {"chapterId", chapterIds[1]}});
    ASSERT_TRUE(paras.ok());
    ASSERT_TRUE(svc->call("paragraphDrafts.create", {{"docId", docId}, {"chapterId", chapterIds[1]}, {"paragraphId", paras.data()[0]["id"]},
                                                     {"content", chapterText(2, c.mark)}}).ok());
    provider.resetRequests();
    Reply p = plan();
    // units[1] is chapter 2, the one just edited.
    Reply r = read(p.data()["units"][1]);
    EXPECT_EQ(provider.requests().size(), 2u);
    EXPECT_EQ(r.ok(), c.ok) << r.raw;
    if (!c.ok) {
      EXPECT_EQ(r.body["errCode"], "AI_BAD_REPLY");
      EXPECT_NE(r.error().find("第2章"), std::string::npos) << r.error();
      EXPECT_NE(r.error().find("这一章写得不错"), std::string::npos) << "the provider's own words are shown";
      // The same read with X-Language "en" gives the English wording of the error.
      Reply en = svc->call("novelReview.readChapter", {{"docId", docId}, {"chapterId", chapterIds[1]}, {"part", 0}}, {{"X-Language", "en"}});
      EXPECT_NE(en.error().find("not in the form asked for"), std::string::npos) << en.raw;
    }
  }
}

TEST_F(NovelReview, TheFinalPassWaitsForEveryChapter) {
  // 39 of 40 chapters read, so the final pass is refused with NOVEL_NOT_READ.
  readAll(39);
  ChatReply review = finalPass();
  EXPECT_FALSE(review.done);
  EXPECT_EQ(review.envelope.value("errCode", ""), "NOVEL_NOT_READ") << review.envelope.dump();
}

TEST_F(NovelReview, AStopEndsTheRunningPassAtOnce) {
  // The slow model keeps the request open, so the cancel arrives while the provider is still
  // answering.
  configure({{"model", "fake-novel-slow"}});
  Reply p = plan();
  // The read runs on another thread so this one can send the cancel.
  auto pending = std::async(std::launch::async, [&] { return read(p.data()["units"][0]); });
  // Polls every 10 ms, for up to two minutes, until the provider reports an active request, so the
  // cancel is not sent before the pass has started.
  for (auto until = std::chrono::steady_clock::now() + 2min; provider.stats().active == 0 && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(10ms);
  const auto stopAt = std::chrono::steady_clock::now();
  EXPECT_EQ(svc->call("novelReview.cancel", {{"docId", docId}}).data()["cancelled"], true);
  Reply r = pending.get();
  // The read must end within 20 seconds of the cancel.
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 20s) << "the provider holds its answer for a minute";
  EXPECT_EQ(r.body["errCode"], "AI_CANCELLED") << r.raw;
  // All 40 chapters remain unread.
  EXPECT_EQ(plan().data()["unread"], kChapters) << "nothing stored for a stopped pass";
}

TEST_F(NovelReview, BadParametersAreRefusedBeforeAnythingIsSent) {
  // The cases are a missing chapterId, an unknown chapterId, a negative part, a part given as a
  // string, part 3 of a one-part chapter, and an unknown docId.
  const json cases[] = {
      {{"docId", docId}},
      {{"docId", docId}, {"chapterId", "nope"}},
      {{"docId", docId}, {"chapterId", chapterIds[0]}, {"part", -1}},
      {{"docId", docId}, {"chapterId", chapterIds[0]}, {"part", "0"}},
      {{"docId", docId}, {"chapterId", chapterIds[0]}, {"part", 3}},
      {{"docId", "missing"}, {"chapterId", chapterIds[0]}},
  };
  for (const auto& params : cases) {
    SCOPED_TRACE(params.dump());
    Reply r = svc->call("novelReview.readChapter", params);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
  }
  // None of the refused calls reached the provider.
  EXPECT_TRUE(provider.requests().empty());
}

}  // namespace
}  // namespace quillora::test
