#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/lang.h"
#include "ai/chapter_pass_prompt.h"
#include "ai/novel_plan.h"
#include "ai/story_memory.h"
#include "store/db.h"

namespace quillora {

// An article as the whole-novel review sees it: its passes, the results still valid for them,
// and the writer's notes.
struct NovelState {
  std::vector<NovelChapter> chapters;
  std::vector<PassUnit> units;
  std::vector<std::optional<ChapterPassResult>> results;  // per unit: its stored pass, when current
  std::vector<std::pair<std::string, std::string>> notes;  // label, text
  NovelBudget budget;
  std::string promptVersion;
  Lang lang = Lang::Zh;
};

NovelState loadNovelState(Connection& c, const std::string& docId, std::size_t contextBudget, Lang lang);

// The story memory as it stands before unit `index`: the facts of every earlier unit read.
StoryMemory memoryBefore(const NovelState& s, std::size_t index);

// How long each chapter's summary may be, so that all of them fit the final request.
std::size_t summaryChars(const NovelState& s);

// What one chapter pass sends for unit `index`.
ChapterPassInput passInput(const NovelState& s, std::size_t index);

// The material of the final pass within the budget: the notes, the whole story memory and
// every chapter's summary with its remarks. Empty chapters are named as such.
std::string composeNovelMaterial(const NovelState& s);

// Units that have no current pass.
std::size_t unreadCount(const NovelState& s);

}  // namespace quillora
