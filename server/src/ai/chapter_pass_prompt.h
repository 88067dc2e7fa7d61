#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/lang.h"
#include "ai/story_memory.h"

namespace quillora {

using json = nlohmann::json;

// Changes whenever the chapter pass's prompt or reply shape changes, so passes made under an
// older one are read again. The language is part of it: summaries are written in it.
std::string chapterPassVersion(Lang lang);

// What one chapter pass sends.
struct ChapterPassInput {
  int chapter = 1, chapters = 1;
  std::string title;
  int part = 0, parts = 1;
  std::string text;    // the chapter's paragraphs, each after its "[¶n]" mark
  std::string notes;   // the writer's notes as labelled blocks ("" when none)
  std::string memory;  // the story memory so far ("" before the first chapter)
  std::size_t summaryChars = 300;
};

json chapterPassMessages(const ChapterPassInput& in, Lang lang);

// What a chapter pass brings back. Facts carry their paragraph; their chapter is the pass's.
struct ChapterPassResult {
  std::string summary;
  std::vector<StoryFact> facts;
  std::vector<std::string> notes;
  json toJson() const;
  // A stored result (written by toJson); throws on anything else.
  static ChapterPassResult fromJson(const json& j, int chapter);
};

// The model's reply checked against the shape asked for: a JSON object (a code fence or a
// sentence around it is tolerated) with a non-empty text `summary`, a list `facts` of objects
// with text `kind`, `subject` and `fact` and an optional paragraph number within
// [firstParagraph, lastParagraph] (others are dropped), and an optional list of texts `notes`.
// On failure `problem` says what was wrong, in both languages.
std::optional<ChapterPassResult> parseChapterPassReply(std::string_view content, int chapter, int firstParagraph,
                                                       int lastParagraph, Text& problem);

// The system message of the final pass: the editor's voice for `style`, the task (a review of
// the whole book and a list of contradictions whose chapters and paragraphs are links
// "#ch12" / "#ch12-p3"), and the material.
std::string novelReviewPrompt(const std::string& style, const std::string& material, const json& focus, Lang lang);

}  // namespace quillora
