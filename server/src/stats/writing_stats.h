#pragma once
#include <string>
#include <vector>

#include "store/writing_history.h"

namespace quillora {

struct DayFigure {
  std::string date;  // "YYYY-MM-DD", the writer's local day
  long long value = 0;
};

struct WritingSummary {
  std::vector<DayFigure> added;  // net characters added on each day of the window
  std::vector<DayFigure> total;  // the article's size at the end of each day of the window
  long long streak = 0;          // days in a row with a save, up to today
};

// The last `days` days up to and including `today` (a day number) from an article's writing
// days (oldest first). A streak still counts until today ends when today has no save yet, so
// a writer who wrote yesterday does not see it broken in the morning. Saves dated after today
// (the clock was set back since) fall outside the window and count nowhere.
WritingSummary summarizeWriting(const std::vector<WritingDay>& history, long long today, int days);

}  // namespace quillora
