/*
 * Serves two actions for one article: stats.writing and stats.setGoal. stats.writing turns the
 * writer's local "today" into a day number and then reads the daily writing history. It summarizes
 * that history over a window of days ending today, and adds chapter sizes and the daily goal.
 * stats.setGoal checks that the goal is a whole number in range, then stores it.
 */
#include "actions/action_error.h"
#include "actions/registry.h"
#include "stats/writing_stats.h"
#include "store/db.h"
#include "store/workspace_queries.h"
#include "store/writing_history.h"
#include "util/calendar.h"
#include "util/clock.h"

namespace quillora {

namespace {

// Used when "days" is absent. The 366-day cap allows a full leap year.
constexpr long long kDefaultDays = 30;
constexpr long long kMaxDays = 366;
constexpr long long kMaxGoal = 1000000;

// Builds a list of {date, <valueName>} objects, so the same helper serves both "added" and
// "chars".
json figures(const std::vector<DayFigure>& list, const char* valueName) {
  json out = json::array();
  for (const auto& f : list) out.push_back({{"date", f.date}, {valueName, f.value}});
  return out;
}

long long goalParam(const Params& p) {
  if (!p.has("dailyGoal")) throw errors::missingParam("dailyGoal");
  const json& v = p.raw().at("dailyGoal");
  // The value must be a JSON integer: 1.5, 1.0 or "100" are all refused.
  if (!v.is_number_integer()) throw errors::wrongType("dailyGoal", "整数", "a whole number");
  long long goal = v.get<long long>();
  // Zero is allowed and means no goal.
  if (goal < 0 || goal > kMaxGoal)
    throw errors::invalidParam("dailyGoal", {"应在 0 到 " + std::to_string(kMaxGoal) + " 之间（0 表示不设目标）",
                                             "must be from 0 to " + std::to_string(kMaxGoal) + " (0 for no goal)"});
  return goal;
}

}  // namespace

void registerStatsActions(ActionRegistry& r) {
  // {docId, days?} -> {days: [{date, added}], total: [{date, chars}], chapters: [{id, title, chars}],
  //                    streak, today, dailyGoal}
  // Figures count the manuscript (chapters and their paragraphs) as the editor counts text;
  // days are the writer's local days, the last one today.
  r.add("stats.writing", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    long long days = p.optPositiveInt("days").value_or(kDefaultDays);
    if (days > kMaxDays)
      throw errors::invalidParam("days", {"最多 " + std::to_string(kMaxDays) + " 天", "at most " + std::to_string(kMaxDays)});
    // If the current time cannot be parsed, the day of second 0 is used instead of failing.
    long long today = writersZone().dayOf(parseIsoSeconds(nowIso()).value_or(0));
    return ctx.db.readSnapshot([&](Connection& c) {
      // The article is checked first, so an unknown docId fails before any figures are computed.
      requireArticle(c, docId);
      // The cast cannot overflow, because days was capped at 366 above.
      WritingSummary s = summarizeWriting(writingDays(c, docId), today, static_cast<int>(days));
      json chapters = json::array();
      for (const auto& ch : chapterSizes(c, docId))
        chapters.push_back({{"id", ch.id}, {"title", ch.title}, {"chars", ch.chars}});
      return json{{"days", figures(s.added, "added")},
                  {"total", figures(s.total, "chars")},
                  {"chapters", std::move(chapters)},
                  {"streak", s.streak},
                  {"today", formatDay(today)},
                  {"dailyGoal", dailyGoal(c, docId)}};
    });
  });

  // {docId, dailyGoal} -> {dailyGoal}: characters a day the writer aims for; 0 sets none.
  r.add("stats.setGoal", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    long long goal = goalParam(p);
    return ctx.db.write([&](Connection& c) {
      requireArticle(c, docId);
      setDailyGoal(c, docId, goal);
      // Echoes the goal as stored, so the client can confirm the new value.
      return json{{"dailyGoal", goal}};
    });
  });
}

}  // namespace quillora
