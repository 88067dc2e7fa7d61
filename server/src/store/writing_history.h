#pragma once
#include <string>
#include <vector>

#include "store/db.h"

namespace quillora {

// The size of every paragraph version, kept beside the versions by a trigger so the writing
// statistics add up numbers instead of reading a manuscript's texts again; and the article's
// daily goal. Versions never change once saved, so a size is written once.
//
// A schema migration; shipped text, so a change to it needs a new migration.
const std::string& writingHistoryMigration();

// One local day on which the article's paragraphs were saved: the net change of those saves
// (each against the paragraph's version before it) and how many there were.
struct WritingDay {
  long long day = 0;  // util/calendar.h day number
  long long added = 0;
  long long saves = 0;
};

// Every writing day of the article, oldest first. Paragraphs deleted since take their history
// with them.
std::vector<WritingDay> writingDays(Connection& c, const std::string& docId);

struct ChapterSize {
  std::string id, title;
  long long chars = 0;
};

// The current text of each chapter, in chapter order.
std::vector<ChapterSize> chapterSizes(Connection& c, const std::string& docId);

long long dailyGoal(Connection& c, const std::string& docId);
void setDailyGoal(Connection& c, const std::string& docId, long long goal);

}  // namespace quillora
