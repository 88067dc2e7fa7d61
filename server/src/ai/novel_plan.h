#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace quillora {

// A chapter as the whole-novel review reads it: the current text of its paragraphs.
struct NovelChapter {
  std::string id, title;
  std::vector<std::string> paragraphs;
};

// How one request of the review shares the context budget: the chapter's text, the story
// memory and the writer's notes. The rest is kept for labels.
struct NovelBudget {
  std::size_t text = 0, memory = 0, notes = 0;
};
NovelBudget novelBudget(std::size_t contextBudget);

// One chapter pass: a chapter, or one part of a chapter too long for one request, cut between
// paragraphs (a paragraph longer than a whole part is cut inside).
struct PassUnit {
  std::string chapterId, title;
  int chapter = 0;  // 1-based position among all chapters
  int part = 0, parts = 1;
  struct Piece {
    int number;  // 1-based paragraph in the chapter
    std::string text;
  };
  std::vector<Piece> pieces;
  std::string text;    // the pieces as sent, each after its paragraph mark
  std::size_t chars = 0;
  std::string digest;  // of the title and `text`: a pass is reused while this stays the same
};

// The passes of a novel in reading order. Chapters without text need none.
std::vector<PassUnit> planPasses(const std::vector<NovelChapter>& chapters, std::size_t textShare);

}  // namespace quillora
