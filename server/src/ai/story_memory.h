#pragma once
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "actions/lang.h"

namespace quillora {

// One thing the text states about its story, with where it says so.
struct StoryFact {
  std::string kind;     // "character", "place", "relationship", "event" or "other"
  std::string subject;  // who or what it is about ("林晚", "林晚 / 周屿", "青石镇")
  std::string text;     // the fact itself ("十七岁", "在码头第一次见面")
  int chapter = 0;      // 1-based chapter number
  int paragraph = 0;    // 1-based paragraph in that chapter; 0 when not known
};

// What the whole-novel review remembers of the story read so far. Facts are never merged into
// one another: two chapters that disagree both stay, which is what the review looks for.
class StoryMemory {
 public:
  // Adds a fact; the same statement about the same subject is kept once (its first place).
  void add(StoryFact fact);
  const std::vector<StoryFact>& facts() const { return facts_; }

  // The memory as labelled lists within `budget` characters. When it is longer, facts in the
  // middle of a subject's history go first (its first and latest statement stay longest, as
  // they are what a contradiction is found between), then the oldest events, then the oldest
  // facts; a line says how many were left out.
  std::string render(std::size_t budget, Lang lang) const;

 private:
  std::vector<StoryFact> facts_;
  std::unordered_set<std::string> seen_;
};

// "第3章第2段" / "ch. 3 ¶2".
std::string citeChapter(int chapter, int paragraph, Lang lang);

}  // namespace quillora
