/*
 * Builds the state for reading a novel chapter by chapter, and composes from it the material
 * handed to the model. loadNovelState loads chapters and their paragraphs, plans pass units within
 * the text budget, and pairs each unit with a stored result when its digest matches under the
 * current prompt version. The results vector runs parallel to units, with an empty entry for each
 * part not yet read. memoryBefore, passInput, unreadCount and composeNovelMaterial all read that
 * state and change nothing.
 */
#include "ai/novel_material.h"

#include <algorithm>
#include <numeric>

#include "ai/review_context.h"
#include "ai/text_budget.h"
#include "store/chapter_pass_store.h"

namespace quillora {

NovelState loadNovelState(Connection& c, const std::string& docId, std::size_t contextBudget, Lang lang) {
  NovelState s;
  s.lang = lang;
  s.budget = novelBudget(contextBudget);
  s.promptVersion = chapterPassVersion(lang);
  auto st = c.prepare("SELECT id, title FROM chapters WHERE doc_id=? ORDER BY position, rowid");
  st.bind(1, docId);
  while (st.step()) s.chapters.push_back({st.text(0), st.text(1), {}});
  for (auto& ch : s.chapters) ch.paragraphs = chapterParagraphs(c, ch.id);
  s.units = planPasses(s.chapters, s.budget.text);
  auto stored = passesOf(c, docId, s.promptVersion);
  for (const auto& u : s.units) {
    auto it = stored.find({u.chapterId, u.part});
    std::optional<ChapterPassResult> r;
    // A stored result whose digest differs belongs to older text and is left empty, so unreadCount
    // counts it.
    if (it != stored.end() && it->second.first == u.digest) {
      try {
        r = ChapterPassResult::fromJson(it->second.second, u.chapter);
      } catch (const std::exception&) {
        r.reset();  // a row that does not read back is read again
      }
    }
    s.results.push_back(std::move(r));
  }
  s.notes = attachmentBlocks(c, docId);
  return s;
}

StoryMemory memoryBefore(const NovelState& s, std::size_t index) {
  StoryMemory m;
  // Only facts from units before index are gathered, skipping unread ones; for index 3 these are
  // units 0 to 2.
  for (std::size_t i = 0; i < index && i < s.results.size(); ++i)
    if (s.results[i])
      for (const auto& f : s.results[i]->facts) m.add(f);
  return m;
}

// With a text budget of 6000 and 10 units: 6000*3/5/10 = 360. With 100 units the result is 36,
// raised to 60. n is at least 1 so an empty novel does not divide by zero.
std::size_t summaryChars(const NovelState& s) {
  std::size_t n = std::max<std::size_t>(s.units.size(), 1);
  return std::clamp<std::size_t>(s.budget.text * 3 / 5 / n, 60, 400);
}

ChapterPassInput passInput(const NovelState& s, std::size_t index) {
  const PassUnit& u = s.units.at(index);
  ChapterPassInput in;
  in.chapter = u.chapter;
  in.chapters = static_cast<int>(s.chapters.size());
  in.title = u.title;
  in.part = u.part;
  in.parts = u.parts;
  in.text = u.text;
  std::vector<std::string> leftOut;
  // Which notes were left out is not used here.
  in.notes = composeNotes(s.notes, s.budget.notes, leftOut);
  in.memory = memoryBefore(s, index).render(s.budget.memory, s.lang);
  in.summaryChars = summaryChars(s);
  return in;
}

std::size_t unreadCount(const NovelState& s) {
  return static_cast<std::size_t>(std::count_if(s.results.begin(), s.results.end(), [](const auto& r) { return !r; }));
}

std::string composeNovelMaterial(const NovelState& s) {
  const bool en = s.lang == Lang::En;
  // One entry per chapter part, and one per chapter without text.
  std::vector<std::string> entries;
  // next walks the units alongside the chapters, which relies on units being ordered by chapter
  // with 1-based chapter numbers.
  std::size_t next = 0;
  for (std::size_t c = 0; c < s.chapters.size(); ++c) {
    const int number = static_cast<int>(c) + 1;
    const std::string head = en ? "Chapter " + std::to_string(number) + " \"" + s.chapters[c].title + "\""
                                : "第" + std::to_string(number) + "章《" + s.chapters[c].title + "》";
    bool any = false;
    for (; next < s.units.size() && s.units[next].chapter == number; ++next) {
      any = true;
      const PassUnit& u = s.units[next];
      std::string e = head;
      // part is 0-based and shown from 1; a chapter in one part gets no part label.
      if (u.parts > 1)
        e += en ? " (part " + std::to_string(u.part + 1) + "/" + std::to_string(u.parts) + ")"
                : "（第" + std::to_string(u.part + 1) + "/" + std::to_string(u.parts) + "部分）";
      e += en ? ": " : "：";
      const auto& r = s.results[next];
      e += r ? r->summary : (en ? "(not read)" : "（未通读）");
      if (r && !r->notes.empty()) {
        e += en ? "\n  Remarks: " : "\n  要点：";
        for (std::size_t k = 0; k < r->notes.size(); ++k) e += (k ? (en ? "; " : "；") : "") + r->notes[k];
      }
      entries.push_back(std::move(e));
    }
    if (!any) entries.push_back(head + (en ? ": (no text)" : "：（本章没有正文）"));
  }
  // Every entry gets its fair part of the share; short ones leave theirs to the others.
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0);
  // Entries are trimmed shortest first, so what short ones leave unused passes to the longer ones.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return textChars(entries[a]) < textChars(entries[b]); });
  std::size_t share = s.budget.text;
  for (std::size_t k = 0; k < order.size(); ++k) {
    std::string& e = entries[order[k]];
    // Each entry costs its length plus 2 for the blank line after it. With 100 to share and
    // entries of 10, 30 and 200: 12 is kept (88 left), 32 is kept (56 left), and the last is cut
    // to its first 52 characters followed by "…".
    std::size_t fair = share / (order.size() - k);
    if (textChars(e) + 2 > fair) e = keepStartChars(e, fair > 4 ? fair - 4 : 0) + "…";
    share -= std::min(share, textChars(e) + 2);
  }
  std::string summaries;
  for (const auto& e : entries) summaries += e + "\n\n";

  std::vector<std::string> leftOut;
  std::string notes = composeNotes(s.notes, s.budget.notes, leftOut);
  // Memory from every unit, since all chapters are summarised.
  StoryMemory memory = memoryBefore(s, s.units.size());
  std::string out;
  // The notes block appears only when there are notes; memory and summaries are always present.
  if (!notes.empty()) out += std::string(en ? "[Writer's notes]\n" : "[作者笔记]\n") + notes + "\n\n---\n\n";
  out += std::string(en ? "[Story memory]\n" : "[故事记忆]\n") + memory.render(s.budget.memory, s.lang) + "\n---\n\n";
  out += std::string(en ? "[Chapter summaries]\n" : "[各章摘要]\n") + summaries;
  return out;
}

}  // namespace quillora
