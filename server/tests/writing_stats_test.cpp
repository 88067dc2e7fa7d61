/*
 * Tests the writing statistics from the ground up: calendar day numbers and fixed time zones, the
 * editor's character count, the streak in summarizeWriting, and the daily added and total figures
 * built from paragraph versions. History sets up a document with three chapters, two of which get
 * one paragraph each. Its save writes versions straight into the database with chosen timestamps,
 * so each save lands on a known day, and its summary turns writingDays for the document into a
 * window ending on a given day. Later tests go through the stats.writing and stats.setGoal
 * actions, check their refusals, and check the migration that adds version sizes.
 */
#include <gtest/gtest.h>

#include "stats/writing_stats.h"
#include "store/db.h"
#include "store/migrations.h"
#include "support/test_service.h"
#include "text/char_count.h"
#include "util/calendar.h"
#include "util/ids.h"

namespace quillora {
namespace {

using test::json;
using test::TestService;

// Day numbers count days from 1970-01-01, with negative numbers before it, and formatDay must turn
// each one back into the same date. The rejected inputs include 29 February in a non-leap year,
// month 13, a month without padding, a date without dashes and trailing characters.
TEST(Calendar, DaysAndTimes) {
  struct Case {
    const char* date;
    long long day;
  } cases[] = {{"1970-01-01", 0}, {"2000-02-29", 11016}, {"2026-03-01", 20513}, {"1969-12-31", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(parseDay(c.date), c.day) << c.date;
    EXPECT_EQ(formatDay(c.day), c.date);
  }
  for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "20260301", "", "2026-03-01x"})
    EXPECT_FALSE(parseDay(bad).has_value()) << bad;
  // Fractional seconds are dropped: 20513 × 86400 plus 16 h (57,600 s).
  EXPECT_EQ(parseIsoSeconds("2026-03-01T16:00:00.100Z"), 20513LL * 86400 + 16 * 3600);
  EXPECT_FALSE(parseIsoSeconds("2026-03-01 16:00").has_value());
  // Hour 24 is out of range even though it would fall on the next midnight.
  EXPECT_FALSE(parseIsoSeconds("2026-03-01T24:00:00Z").has_value());
}

// FixedZone takes minutes east of UTC: 480 is UTC+8 and -300 is UTC-5. For the last case,
// 04:59:59Z minus 5 hours is 23:59:59 on 03-01.
TEST(Calendar, LocalDayFollowsTheZone) {
  const long long beforeMidnightUtc = *parseIsoSeconds("2026-03-01T23:59:59.000Z");
  const long long eveningUtc = *parseIsoSeconds("2026-03-01T15:59:59.000Z");
  EXPECT_EQ(formatDay(FixedZone(0).dayOf(beforeMidnightUtc)), "2026-03-01");
  EXPECT_EQ(formatDay(FixedZone(480).dayOf(eveningUtc)), "2026-03-01");       // 23:59:59 in Beijing
  EXPECT_EQ(formatDay(FixedZone(480).dayOf(eveningUtc + 1)), "2026-03-02");   // midnight there
  EXPECT_EQ(formatDay(FixedZone(-300).dayOf(*parseIsoSeconds("2026-03-02T04:59:59Z"))), "2026-03-01");
}

// Blanks, line breaks, tabs, the ideographic space and the no-break space are not counted. So
// "Hello, world" has 12 bytes but counts 11.
TEST(WrittenChars, CountsLikeTheEditor) {
  struct Case {
    const char* text;
    std::size_t chars;
  } cases[] = {
      {"", 0},
      {"林黛玉进贾府。", 7},
      {"\xE3\x80\x80\xE3\x80\x80" "林黛玉 进\n贾府\t", 6},  // ideographic-space indent, blanks and breaks
      {"Hello, world", 11},
      {"\xF0\x9F\x98\x80!", 3},  // an emoji is two UTF-16 units, as the page counts it
      {"a\xC2\xA0" "b", 2},      // no-break space
  };
  for (const auto& c : cases) EXPECT_EQ(writtenChars(c.text), c.chars) << c.text;
}

// The streak counts the days in a row that end today, or end yesterday if nothing was written
// today. For {0, 1, 2, 5}, the days 0, 1 and 2 give 3 and day 5 is cut off by the gap. The 7-day
// window does not limit the streak, as the 12-day case shows.
TEST(WritingSummary, StreakRunsUpToTodayOrYesterday) {
  const long long today = *parseDay("2026-03-10");
  auto days = [&](std::initializer_list<long long> back) {
    std::vector<WritingDay> h;
    for (long long b : back) h.push_back({today - b, 10, 1});
    // The history is handed over in ascending day order.
    std::sort(h.begin(), h.end(), [](auto& a, auto& b) { return a.day < b.day; });
    return h;
  };
  struct Case {
    const char* what;
    std::vector<WritingDay> history;
    long long streak;
  } cases[] = {
      {"nothing written", {}, 0},
      {"today only", days({0}), 1},
      {"three days up to today", days({0, 1, 2, 5}), 3},
      {"up to yesterday, not yet today", days({1, 2}), 2},
      {"last wrote two days ago", days({2, 3}), 0},
      {"a long run past the window", days({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 12},
  };
  for (const auto& c : cases) EXPECT_EQ(summarizeWriting(c.history, today, 7).streak, c.streak) << c.what;
}

// An article whose versions were saved on known days (times are UTC; the writer is in UTC+8).
struct History {
  // beijing is declared before zone, so it is already built when zone is built from it.
  TestService svc;
  FixedZone beijing{480};
  ScopedWritersZone zone{beijing};
  std::string docId;
  std::vector<std::string> chapters, paragraphs;

  // The third chapter never gets a paragraph, so the reply must still list it with a count of 0.
  History() {
    docId = svc.call("documents.create", {{"title", "进度"}, {"description", ""}, {"templateId", "novel"}}).data()["id"];
    for (const char* title : {"第一章", "第二章", "空章"})
      chapters.push_back(svc.call("chapters.create", {{"docId", docId}, {"title", title}}).data()["id"]);
    for (int ch : {0, 1})
      paragraphs.push_back(
          svc.call("paragraphs.create", {{"docId", docId}, {"chapterId", chapters[ch]}, {"name", ""}}).data()["id"]);
  }
  // Stores a version of `chars` characters saved at `time`, made current as a save does.
  std::string save(int paragraph, std::size_t chars, const std::string& time) {
    // Every character counts once, including the full stop used for every tenth, so the stored
    // text counts exactly chars.
    std::string text;
    for (std::size_t i = 0; i < chars; ++i) text += i % 10 == 9 ? "\xE3\x80\x82" : "\xE5\xAD\x97";  // 字…。
    std::string id = newId();
    // The version and the paragraph's new current id are written in one write call.
    svc.app().db().write([&](Connection& c) {
      c.prepare("INSERT INTO paragraph_versions (id, paragraph_id, content, time_created) VALUES (?,?,?,?)")
          .bind(1, id).bind(2, paragraphs[paragraph]).bind(3, text).bind(4, time).run();
      c.prepare("UPDATE paragraphs SET current_draft_id=? WHERE id=?").bind(1, id).bind(2, paragraphs[paragraph]).run();
    });
    return id;
  }
  WritingSummary summary(const char* today, int days) {
    // Reads the per-day figures for the document and summarizes a window of days ending on today.
    return svc.app().db().read([&](Connection& c) { return summarizeWriting(writingDays(c, docId), *parseDay(today), days); });
  }
};

std::vector<long long> values(const std::vector<DayFigure>& figures) {
  std::vector<long long> out;
  for (const auto& f : figures) out.push_back(f.value);
  return out;
}

// Each save adds its difference from the paragraph's previous version, and a paragraph's first
// version counts in full. On 03-03 this gives -110 + 20 = -90. The totals are running sums. The
// streak is 2 because of 03-09 and 03-10.
TEST(WritingStats, ExactFiguresFromVersionsOnKnownDays) {
  History h;
  h.save(0, 100, "2026-03-01T02:00:00.000Z");  // 03-01 10:00: a new paragraph counts whole
  h.save(0, 150, "2026-03-02T01:00:00.000Z");  // 03-02: +50
  h.save(1, 80, "2026-03-02T03:00:00.000Z");   //        +80
  h.save(0, 40, "2026-03-03T04:00:00.000Z");   // 03-03: text deleted, -110
  // One save just before local midnight and one just after: UTC puts both on 03-03.
  h.save(1, 100, "2026-03-03T15:59:59.900Z");  // 03-03 23:59:59.9: +20
  // 16:00:00.1Z plus 8 hours is 00:00:00.1 on 03-04 in the writer's zone.
  h.save(1, 125, "2026-03-03T16:00:00.100Z");  // 03-04 00:00:00.1: +25
  h.save(0, 60, "2026-03-09T00:30:00.000Z");   // 03-09: +20
  h.save(0, 70, "2026-03-09T16:30:00.000Z");   // 03-10 00:30: +10

  auto s = h.summary("2026-03-10", 10);
  ASSERT_EQ(s.added.size(), 10u);
  EXPECT_EQ(s.added.front().date, "2026-03-01");
  EXPECT_EQ(s.added.back().date, "2026-03-10");
  EXPECT_EQ(values(s.added), (std::vector<long long>{100, 130, -90, 25, 0, 0, 0, 0, 20, 10}));
  EXPECT_EQ(values(s.total), (std::vector<long long>{100, 230, 140, 165, 165, 165, 165, 165, 185, 195}));
  EXPECT_EQ(s.total.back().value, 70 + 125);  // the last total is the text as it stands
  EXPECT_EQ(s.streak, 2);

  // A shorter window starts from the total written before it.
  auto week = h.summary("2026-03-10", 3);
  // The window covers 03-08 to 03-10. Its first total, 165, carries over everything written before
  // the window.
  EXPECT_EQ(values(week.added), (std::vector<long long>{0, 20, 10}));
  EXPECT_EQ(values(week.total), (std::vector<long long>{165, 185, 195}));

  // The service's reply: chapters by their current text, an empty chapter at 0.
  auto r = h.svc.call("stats.writing", {{"docId", h.docId}, {"days", 5}});
  ASSERT_TRUE(r.ok()) << r.raw;
  const auto& chapters = r.data()["chapters"];
  ASSERT_EQ(chapters.size(), 3u);
  EXPECT_EQ(chapters[0], (json{{"id", h.chapters[0]}, {"title", "第一章"}, {"chars", 70}}));
  EXPECT_EQ(chapters[1]["chars"], 125);
  EXPECT_EQ(chapters[2]["chars"], 0);
  EXPECT_EQ(r.data()["days"].size(), 5u);
  EXPECT_EQ(r.data()["total"].back()["chars"], 195);  // nothing saved since 03-10
}

TEST(WritingStats, DeletedVersionsAndParagraphsLeaveTheHistory) {
  History h;
  h.save(0, 100, "2026-03-01T02:00:00.000Z");
  std::string middle = h.save(0, 300, "2026-03-02T02:00:00.000Z");
  h.save(0, 120, "2026-03-03T02:00:00.000Z");
  h.save(1, 50, "2026-03-03T03:00:00.000Z");
  // On 03-03, paragraph 0 drops 300 → 120 (-180) and paragraph 1 adds 50, giving -130.
  EXPECT_EQ(values(h.summary("2026-03-03", 3).added), (std::vector<long long>{100, 200, -130}));

  // Without the middle version the last save counts against the first.
  ASSERT_TRUE(h.svc.call("paragraphDrafts.delete", {{"docId", h.docId}, {"chapterId", h.chapters[0]},
                                                    {"paragraphId", h.paragraphs[0]}, {"draftId", middle}}).ok());
  // 03-02 now has no version, so it adds 0. On 03-03, 120 against 100 gives +20, plus paragraph
  // 1's 50, which makes 70.
  EXPECT_EQ(values(h.summary("2026-03-03", 3).added), (std::vector<long long>{100, 0, 70}));
  ASSERT_TRUE(h.svc.call("paragraphs.delete", {{"docId", h.docId}, {"chapterId", h.chapters[1]},
                                               {"paragraphId", h.paragraphs[1]}}).ok());
  // With paragraph 1 gone, its 50 characters vanish from the totals as well.
  EXPECT_EQ(values(h.summary("2026-03-03", 3).total), (std::vector<long long>{100, 100, 120}));
  long long sizes = h.svc.app().db().read([](Connection& c) {
    auto st = c.prepare("SELECT COUNT(*) FROM paragraph_version_sizes");
    st.step();
    return st.integer(0);
  });
  // Only paragraph 0's two remaining versions keep a size row, so deletions also remove size rows.
  EXPECT_EQ(sizes, 2);
}

// Goes through the service with the real clock, so the last day is whatever it reports as today.
// The first save counts 6 characters and the second 11, so today adds 6 + 5 = 11. With no days
// given the window is 30 days, and an unset goal reads as 0.
TEST(WritingStats, TodaysSavesThroughTheService) {
  TestService svc;
  auto tree = svc.makeTree();
  json para = {{"docId", tree.docId}, {"chapterId", tree.chapterId}, {"paragraphId", tree.paragraphId}};
  for (const char* text : {"　　他走进雨里。", "　　他走进雨里，没有回头。"}) {
    json save = para;
    save["content"] = text;
    ASSERT_TRUE(svc.call("paragraphDrafts.create", save).ok());
  }
  auto r = svc.call("stats.writing", {{"docId", tree.docId}});
  ASSERT_TRUE(r.ok()) << r.raw;
  const auto& d = r.data();
  ASSERT_EQ(d["days"].size(), 30u);
  EXPECT_EQ(d["days"].back()["date"], d["today"]);
  EXPECT_EQ(d["days"].back()["added"], 11);
  EXPECT_EQ(d["total"].back()["chars"], 11);
  EXPECT_EQ(d["streak"], 1);
  EXPECT_EQ(d["dailyGoal"], 0);
}

// The goal must be a non-negative whole number, and both 0 and 367 days are refused. The final
// check shows that refused calls leave the stored goal of 2000 unchanged.
TEST(WritingStats, DailyGoalIsKeptAndChecked) {
  TestService svc;
  auto tree = svc.makeTree();
  auto set = svc.call("stats.setGoal", {{"docId", tree.docId}, {"dailyGoal", 2000}});
  ASSERT_TRUE(set.ok()) << set.raw;
  EXPECT_EQ(svc.call("stats.writing", {{"docId", tree.docId}}).data()["dailyGoal"], 2000);

  struct Case {
    const char* action;
    json params;
    const char* errCode;
  } refused[] = {
      {"stats.setGoal", {{"docId", tree.docId}, {"dailyGoal", -1}}, "BAD_PARAM"},
      {"stats.setGoal", {{"docId", tree.docId}, {"dailyGoal", 1.5}}, "BAD_PARAM"},
      {"stats.setGoal", {{"docId", tree.docId}, {"dailyGoal", "2000"}}, "BAD_PARAM"},
      {"stats.setGoal", {{"docId", tree.docId}}, "BAD_PARAM"},
      {"stats.setGoal", {{"docId", "nope"}, {"dailyGoal", 10}}, "NOT_FOUND"},
      {"stats.writing", {{"docId", "nope"}}, "NOT_FOUND"},
      {"stats.writing", {{"docId", tree.docId}, {"days", 0}}, "BAD_PARAM"},
      {"stats.writing", {{"docId", tree.docId}, {"days", 367}}, "BAD_PARAM"},
      {"stats.writing", json::object(), "BAD_PARAM"},
  };
  for (const auto& c : refused) {
    auto r = svc.call(c.action, c.params);
    EXPECT_FALSE(r.ok()) << c.params.dump();
    EXPECT_EQ(r.body.value("errCode", ""), c.errCode) << c.params.dump() << " " << r.raw;
  }
  EXPECT_EQ(svc.call("stats.writing", {{"docId", tree.docId}}).data()["dailyGoal"], 2000);
}

// Versions saved before the sizes were kept are measured by the migration that adds them.
TEST(WritingStats, MigrationMeasuresExistingVersions) {
  TestService svc;
  auto tree = svc.makeTree();
  ASSERT_TRUE(svc.call("paragraphDrafts.create", {{"docId", tree.docId}, {"chapterId", tree.chapterId},
                                                  {"paragraphId", tree.paragraphId}, {"content", "风从北方来。"}}).ok());
  auto& db = svc.app().db();
  // Back to the schema before this migration (it is the last one here).
  db.write([](Connection& c) {
    c.exec("DROP TRIGGER paragraph_version_size; DROP TABLE paragraph_version_sizes;"
           "ALTER TABLE documents DROP COLUMN daily_goal;");
    c.exec("PRAGMA user_version=" + std::to_string(schemaVersion() - 1));
  });
  migrate(db);
  auto r = svc.call("stats.writing", {{"docId", tree.docId}});
  ASSERT_TRUE(r.ok()) << r.raw;
  EXPECT_EQ(r.data()["chapters"][0]["chars"], 6);
}

}  // namespace
}  // namespace quillora
