/*
 * Keeps story facts, each added once, and renders them as sections grouped by kind and then by
 * subject. render first formats every entry and estimates the full output length in UTF-16
 * characters. If that estimate exceeds the budget, it drops facts in three passes, keeping a
 * running total and counting how many it removed. It then writes only the kept facts, adds a line
 * giving the dropped count, and cuts the result to the budget.
 */
#include "ai/story_memory.h"

#include <algorithm>
#include <map>
#include <set>

#include "ai/text_budget.h"

namespace quillora {

namespace {

// This order is both the list of accepted kinds and the order in which sections are printed.
const char* const kKinds[] = {"character", "place", "relationship", "event", "other"};

const char* kindLabel(const std::string& kind, Lang lang) {
  const bool en = lang == Lang::En;
  if (kind == "character") return en ? "[Characters]" : "[人物]";
  if (kind == "place") return en ? "[Places]" : "[地点]";
  if (kind == "relationship") return en ? "[Relationships]" : "[关系]";
  if (kind == "event") return en ? "[Dated events]" : "[事件与时间]";
  return en ? "[Other facts]" : "[其他设定]";
}

std::string entry(const StoryFact& f, Lang lang) {
  return f.text + (lang == Lang::En ? " (" : "（") + citeChapter(f.chapter, f.paragraph, lang) + (lang == Lang::En ? ")" : "）");
}

}  // namespace

std::string citeChapter(int chapter, int paragraph, Lang lang) {
  if (lang == Lang::En)
    return "ch. " + std::to_string(chapter) + (paragraph > 0 ? " ¶" + std::to_string(paragraph) : "");
  return "第" + std::to_string(chapter) + "章" + (paragraph > 0 ? "第" + std::to_string(paragraph) + "段" : "");
}

void StoryMemory::add(StoryFact fact) {
  if (fact.subject.empty() || fact.text.empty()) return;
  // A kind outside the list is filed under "other", so every stored fact belongs to one of the
  // five sections.
  if (std::find(std::begin(kKinds), std::end(kKinds), fact.kind) == std::end(kKinds)) fact.kind = "other";
  // A duplicate means the same kind, subject and text. The repeat is ignored, so the fact keeps
  // the chapter and paragraph where it was first stated.
  if (!seen_.insert(fact.kind + '\x1f' + fact.subject + '\x1f' + fact.text).second) return;
  facts_.push_back(std::move(fact));
}

std::string StoryMemory::render(std::size_t budget, Lang lang) const {
  const std::size_t n = facts_.size();
  std::vector<std::string> entries(n);
  std::vector<std::size_t> cost(n);
  // Subjects in the order they first appear, within their kind.
  std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> bySubject;
  for (std::size_t i = 0; i < n; ++i) {
    entries[i] = entry(facts_[i], lang);
    // The extra 1 stands for the separator or line end that follows the entry.
    cost[i] = textChars(entries[i]) + 1;
    bySubject[{facts_[i].kind, facts_[i].subject}].push_back(i);
  }
  // The extra 4 covers "- ", the colon and the newline of the subject's line.
  auto subjectCost = [](const std::string& subject) { return textChars(subject) + 4; };
  std::size_t total = 0;
  for (const auto& [key, list] : bySubject) {
    total += subjectCost(key.second);
    for (std::size_t i : list) total += cost[i];
  }
  // The label of every kind is counted, including kinds with no facts.
  for (const char* k : kKinds) total += textChars(kindLabel(k, lang)) + 2;

  // Drop facts until it fits, in the order the comment in the header gives.
  std::vector<bool> kept(n, true);
  std::map<std::pair<std::string, std::string>, std::size_t> left;
  for (const auto& [key, list] : bySubject) left[key] = list.size();
  std::size_t dropped = 0;
  // 40 characters are set aside for the dropped-count line. With a budget of 100, facts are
  // dropped until the estimate is at most 60.
  const std::size_t room = budget > 40 ? budget - 40 : 0;  // the line that counts what was dropped
  auto drop = [&](std::size_t i) {
    // Once the total fits, every remaining call returns at once, so the later passes drop nothing.
    if (!kept[i] || total <= room) return;
    kept[i] = false;
    ++dropped;
    total -= std::min(total, cost[i]);
    auto key = std::make_pair(facts_[i].kind, facts_[i].subject);
    // When a subject's last fact is dropped, the cost of its "- subject:" line is removed as well.
    if (--left[key] == 0) total -= std::min(total, subjectCost(key.second));
  };
  auto byAge = [&](std::vector<std::size_t> v) {
    // The sort is stable, so facts from the same chapter keep the order in which they were added.
    std::stable_sort(v.begin(), v.end(), [&](std::size_t a, std::size_t b) { return facts_[a].chapter < facts_[b].chapter; });
    return v;
  };
  if (total > budget) {
    std::vector<std::size_t> middle, events, all;
    for (const auto& [key, list] : bySubject)
      for (std::size_t k = 1; k + 1 < list.size(); ++k) middle.push_back(list[k]);
    for (std::size_t i = 0; i < n; ++i) {
      all.push_back(i);
      if (facts_[i].kind == "event") events.push_back(i);
    }
    for (std::size_t i : byAge(middle)) drop(i);
    for (std::size_t i : byAge(events)) drop(i);
    for (std::size_t i : byAge(all)) drop(i);
  }

  std::string out;
  for (const char* k : kKinds) {
    std::string section;
    for (const auto& [key, list] : bySubject) {
      if (key.first != k) continue;
      std::string line;
      for (std::size_t i : list) {
        if (!kept[i]) continue;
        line += line.empty() ? "" : (lang == Lang::En ? "; " : "；");
        line += entries[i];
      }
      if (!line.empty()) section += "- " + key.second + (lang == Lang::En ? ": " : "：") + line + "\n";
    }
    if (!section.empty()) out += std::string(kindLabel(k, lang)) + "\n" + section;
  }
  if (dropped)
    out += lang == Lang::En ? "(" + std::to_string(dropped) + " older facts left out for length)\n"
                            : "（为控制长度，略去较早的 " + std::to_string(dropped) + " 条）\n";
  // This final cut holds the output to the budget even when the estimate counted short.
  return keepStartChars(out, budget);
}

}  // namespace quillora
