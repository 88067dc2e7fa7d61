/*
 * Cuts a novel into chapter passes that each fit one request, and splits one request's context
 * budget among chapter text, story memory and notes. planPasses packs each chapter's non-empty
 * paragraphs greedily into units within the text share, cutting inside a paragraph only when it
 * alone is too long. It then numbers the units and builds each unit's marked text, size and digest
 * through finishUnit.
 */
#include "ai/novel_plan.h"

#include "ai/text_budget.h"

namespace quillora {

namespace {

constexpr std::size_t kLabelReserve = 600;

std::string mark(int number) { return "[¶" + std::to_string(number) + "] "; }

void finishUnit(PassUnit& u) {
  u.text.clear();
  for (std::size_t i = 0; i < u.pieces.size(); ++i) {
    if (i) u.text += "\n\n";
    u.text += mark(u.pieces[i].number) + u.pieces[i].text;
  }
  u.chars = textChars(u.text);
  u.digest = textDigest(u.title + "\n" + u.text);
}

}  // namespace

NovelBudget novelBudget(std::size_t contextBudget) {
  // Below twice the reserve, half the budget is held back instead. Example: 10000 leaves 9400,
  // split 4700 text, 2350 memory, 2350 notes; 1000 leaves 500, split 250, 125, 125.
  std::size_t usable = contextBudget > 2 * kLabelReserve ? contextBudget - kLabelReserve : contextBudget / 2;
  return {usable / 2, usable / 4, usable / 4};
}

std::vector<PassUnit> planPasses(const std::vector<NovelChapter>& chapters, std::size_t textShare) {
  std::vector<PassUnit> out;
  if (textShare < 100) textShare = 100;
  for (std::size_t c = 0; c < chapters.size(); ++c) {
    const NovelChapter& ch = chapters[c];
    std::vector<PassUnit> units;
    PassUnit current;
    std::size_t used = 0;
    auto close = [&] {
      if (current.pieces.empty()) return;
      units.push_back(std::move(current));
      current = PassUnit{};
      used = 0;
    };
    for (std::size_t p = 0; p < ch.paragraphs.size(); ++p) {
      const int number = static_cast<int>(p) + 1;
      std::string_view rest = ch.paragraphs[p];
      if (rest.empty()) continue;
      // Each piece is charged for its paragraph mark and the blank line joining it to the next.
      // Empty paragraphs are skipped but still use up a number, so marks match positions in the
      // chapter.
      const std::size_t overhead = textChars(mark(number)) + 2;
      while (!rest.empty()) {
        std::size_t need = textChars(rest) + overhead;
        if (used + need <= textShare) {
          current.pieces.push_back({number, std::string(rest)});
          used += need;
          break;
        }
        if (used > 0) {
          close();
          continue;
        }
        // A paragraph longer than a whole part: as much of it as fits, the rest in the next.
        std::string head = keepStartChars(rest, textShare - overhead);
        // At least one byte is taken, so the loop always advances.
        if (head.empty()) head = std::string(rest.substr(0, 1));
        current.pieces.push_back({number, head});
        rest.remove_prefix(head.size());
        close();
      }
    }
    close();
    for (std::size_t i = 0; i < units.size(); ++i) {
      units[i].chapterId = ch.id;
      units[i].title = ch.title;
      units[i].chapter = static_cast<int>(c) + 1;
      units[i].part = static_cast<int>(i);
      units[i].parts = static_cast<int>(units.size());
      finishUnit(units[i]);
      out.push_back(std::move(units[i]));
    }
  }
  return out;
}

}  // namespace quillora
