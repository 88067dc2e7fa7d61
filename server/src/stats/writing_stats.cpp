/*
 * Turns an article's oldest-first day records into the chart's daily figures and a writing streak,
 * walking history once for the window and then counting saved days back from today.
 */
#include "stats/writing_stats.h"

#include <unordered_set>

#include "util/calendar.h"

namespace quillora {

WritingSummary summarizeWriting(const std::vector<WritingDay>& history, long long today, int days) {
  WritingSummary out;
  const long long first = today - days + 1;
  long long running = 0;
  std::size_t i = 0;
  // Days before the window only feed the running size: with +10 on day 1 and a window of days 4 to
  // 6, total starts at 10.
  for (; i < history.size() && history[i].day < first; ++i) running += history[i].added;
  for (long long day = first; day <= today; ++day) {
    long long added = 0;
    if (i < history.size() && history[i].day == day) added = history[i++].added;
    running += added;
    out.added.push_back({formatDay(day), added});
    out.total.push_back({formatDay(day), running});
  }

  std::unordered_set<long long> written;
  for (const auto& d : history)
    if (d.saves > 0) written.insert(d.day);
  long long day = written.count(today) ? today : today - 1;
  while (written.count(day)) {
    ++out.streak;
    --day;
  }
  return out;
}

}  // namespace quillora
