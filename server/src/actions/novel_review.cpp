/*
 * Registers the chapter-by-chapter reading actions and builds the final pass's material for the
 * whole-novel review. The plan action reads a snapshot and estimates how many requests and
 * characters a run would send. readChapter loads the novel state, returns a unit's stored result
 * when it has one, and otherwise sends that unit to the provider, asks once more on a reply of the
 * wrong shape, and stores what it parsed. readChapter and cancel share one RunningPasses, which
 * keeps one Cancellation per article. novelMaterial refuses until every unit has a result.
 */
#include "actions/novel_review.h"

#include <chrono>
#include <iostream>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "actions/action_error.h"
#include "actions/provider_settings.h"
#include "actions/registry.h"
#include "ai/chat_errors.h"
#include "ai/chat_limits.h"
#include "ai/completion_call.h"
#include "ai/novel_material.h"
#include "ai/review_context.h"
#include "ai/text_budget.h"
#include "platform/settings_store.h"
#include "store/chapter_pass_store.h"
#include "store/workspace_queries.h"

namespace quillora {

namespace {

// The chapter pass running for each article: a new one stops the last, and a stop reaches it.
class RunningPasses {
 public:
  // Puts a fresh Cancellation under the article and cancels the one it replaced. The cancel call
  // runs after the lock is released.
  std::shared_ptr<Cancellation> start(const std::string& docId) {
    auto c = std::make_shared<Cancellation>();
    std::shared_ptr<Cancellation> previous;
    {
      std::lock_guard<std::mutex> lock(mu_);
      previous = std::exchange(byDoc_[docId], c);
    }
    if (previous) previous->cancel();
    return c;
  }
  // Erases the entry only while it still holds this pass's Cancellation. A newer pass that has
  // already replaced it therefore stays registered when the older pass ends.
  void finish(const std::string& docId, const std::shared_ptr<Cancellation>& c) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = byDoc_.find(docId);
    if (it != byDoc_.end() && it->second == c) byDoc_.erase(it);
  }
  // Returns false when no pass is registered for the article. Otherwise it copies the shared
  // pointer under the lock and cancels after releasing it; the copy keeps the object alive even if
  // finish erases the entry in the meantime.
  bool cancel(const std::string& docId) {
    std::shared_ptr<Cancellation> c;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = byDoc_.find(docId);
      if (it == byDoc_.end()) return false;
      c = it->second;
    }
    c->cancel();
    return true;
  }

 private:
  std::mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<Cancellation>> byDoc_;
};

// Clamps a negative budget to 0 before the unsigned conversion, so -5 gives 0 rather than a huge
// size_t.
std::size_t budgetOf(const AppSettings& s) { return static_cast<std::size_t>(std::max<long long>(s.contextBudget, 0)); }

// `cached` is true for a result read from storage and false for one just parsed from the
// provider's reply.
json resultJson(const PassUnit& u, const ChapterPassResult& r, bool cached) {
  json facts = json::array();
  for (const auto& f : r.facts)
    facts.push_back({{"kind", f.kind}, {"subject", f.subject}, {"fact", f.text}, {"paragraph", f.paragraph}});
  return {{"chapterId", u.chapterId}, {"chapter", u.chapter}, {"part", u.part}, {"parts", u.parts}, {"cached", cached},
          {"summary", r.summary}, {"facts", facts}, {"notes", r.notes}};
}

// Finds a unit by linear search on chapter id and part. It throws NOVEL_CHANGED when none matches,
// for example when the chapter was deleted or now splits into a different number of parts.
std::size_t findUnit(const NovelState& s, const std::string& chapterId, int part) {
  for (std::size_t i = 0; i < s.units.size(); ++i)
    if (s.units[i].chapterId == chapterId && s.units[i].part == part) return i;
  throw ActionError("NOVEL_CHANGED", {"这一章已经改动或删除，请重新开始逐章通读", "This chapter has changed or is gone; start reading chapter by chapter again"});
}

}  // namespace

std::string novelMaterial(Connection& c, const std::string& docId, std::size_t contextBudget, Lang lang) {
  NovelState s = loadNovelState(c, docId, contextBudget, lang);
  if (s.units.empty())
    throw ActionError("NOVEL_EMPTY", {"这篇文章还没有正文，无法通读", "This article has no text to read yet"});
  // The initializer makes the branch run only for a non-zero count, and the message reports that
  // count.
  if (std::size_t unread = unreadCount(s))
    throw ActionError("NOVEL_NOT_READ", {"还有 " + std::to_string(unread) + " 章（或章节部分）没有通读，请先完成逐章通读",
                                         std::to_string(unread) + " chapter(s) or parts have not been read yet; finish reading chapter by chapter first"});
  return composeNovelMaterial(s);
}

void registerNovelReviewActions(ActionRegistry& actions, std::shared_ptr<ProviderClient> client) {
  // Both the readChapter and cancel handlers capture this one object by shared_ptr, so it lives as
  // long as either handler.
  auto passes = std::make_shared<RunningPasses>();

  // What a whole-novel review of the article would take, before anything is sent.
  actions.add("novelReview.plan", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    const std::size_t budget = budgetOf(ctx.settings.get());
    return ctx.db.readSnapshot([&](Connection& c) {
      requireArticle(c, docId);
      ConversationRow conv;
      conv.docId = docId;
      ReviewMaterial material = loadReviewMaterial(c, conv, "fulltext", ctx.lang);
      // A budget no article reaches, so `whole` is the untrimmed size of the full text that `fits`
      // and `cutChars` compare against the configured budget.
      const std::size_t whole = textChars(composeReviewContext(material, std::numeric_limits<std::size_t>::max() / 4));
      NovelState s = loadNovelState(c, docId, budget, ctx.lang);
      std::vector<std::string> leftOut;
      // Only the size of the composed notes is used here; the list of notes left out is discarded.
      const std::size_t notes = textChars(composeNotes(s.notes, s.budget.notes, leftOut));
      json units = json::array();
      std::size_t chars = 0, unread = 0;
      for (std::size_t i = 0; i < s.units.size(); ++i) {
        const PassUnit& u = s.units[i];
        // `results` runs parallel to `units`: entry i holds unit i's stored pass, if any.
        const bool cached = s.results[i].has_value();
        units.push_back({{"chapterId", u.chapterId}, {"chapter", u.chapter}, {"title", u.title}, {"part", u.part},
                         {"parts", u.parts}, {"chars", u.chars}, {"cached", cached}});
        // Only unread units add to the estimate. Each costs its text, plus the notes, plus a
        // memory of i summaries capped at the memory share. For example, with 300-character
        // summaries and a 1000-character memory, unit 4 adds min(1000, 1200) = 1000.
        if (cached) continue;
        ++unread;
        // At most: the memory grows towards its share as the chapters are read.
        chars += u.chars + notes + std::min(s.budget.memory, i * summaryChars(s));
      }
      // The final pass is estimated as the notes, plus the full memory, plus per-unit summaries
      // capped at the text share. For example, 10 units of 300+60 characters give 3600, or the
      // text budget if that is smaller.
      const std::size_t finalChars =
          notes + s.budget.memory + std::min(s.budget.text, s.units.size() * (summaryChars(s) + 60));
      // `requests` counts one request per unread unit plus the final pass, and is 0 when the
      // article has no units.
      return json{{"fullChars", whole},
                  {"budget", budget},
                  {"fits", whole <= budget},
                  {"cutChars", whole > budget ? whole - budget : 0},
                  {"chapters", s.chapters.size()},
                  {"passes", s.units.size()},
                  {"unread", unread},
                  {"requests", s.units.empty() ? 0 : unread + 1},
                  {"chars", s.units.empty() ? 0 : chars + finalChars},
                  {"units", units}};
    });
  });

  actions.add("novelReview.readChapter", [client, passes](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string chapterId = p.id("chapterId");
    long long part = 0;
    // Accepts only an integer from 0 to 100000, so the later cast to int keeps its value.
    if (p.has("part")) {
      const json& v = p.raw().at("part");
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 100000)
        throw errors::invalidParam("part", {"应为不小于 0 的整数", "must be a whole number of at least 0"});
      part = v.get<long long>();
    }
    const auto started = std::chrono::steady_clock::now();
    // Throws AI_NOT_CONFIGURED before the database is read when the model, address or key is
    // missing.
    ProviderSettings provider = providerSettings(ctx.settings);
    const std::size_t budget = budgetOf(provider.settings);
    // The state comes from a read snapshot. The provider call that follows runs outside any
    // transaction.
    NovelState s = ctx.db.readSnapshot([&](Connection& c) {
      requireArticle(c, docId);
      return loadNovelState(c, docId, budget, ctx.lang);
    });
    const std::size_t index = findUnit(s, chapterId, static_cast<int>(part));
    const PassUnit& unit = s.units[index];
    // A stored result is returned at once, without a request and without the timing field.
    if (s.results[index]) return resultJson(unit, *s.results[index], true);

    ProviderRequest request;
    request.url = chatCompletionsUrl(provider.settings.apiBaseUrl);
    request.apiKey = provider.settings.apiKey;
    // The replace handler puts a replacement character for invalid UTF-8 in the text instead of
    // throwing while serialising.
    request.body = json{{"model", provider.settings.model}, {"messages", chapterPassMessages(passInput(s, index), ctx.lang)}, {"stream", true}}
                       .dump(-1, ' ', false, json::error_handler_t::replace);
    const ProviderLimits limits = chatLimits(provider.settings.firstByteSeconds, provider.settings.silenceSeconds);
    // Gives the parser the range of paragraph numbers this unit covers, taken from its first and
    // last pieces.
    const int firstParagraph = unit.pieces.front().number, lastParagraph = unit.pieces.back().number;

    // Registering a pass cancels any pass still running for the same article. Leave's destructor
    // unregisters it on every exit, including throws.
    auto cancel = passes->start(docId);
    struct Leave {
      RunningPasses& passes;
      const std::string& docId;
      std::shared_ptr<Cancellation> c;
      ~Leave() { passes.finish(docId, c); }
    } leave{*passes, docId, cancel};

    // Sums only the time spent waiting on the provider, across both attempts.
    std::chrono::steady_clock::duration providerTime{};
    std::optional<ChapterPassResult> result;
    Text problem;
    std::string lastReply;
    // A reply of the wrong shape is asked for once more: models slip now and then.
    for (int attempt = 0; attempt < 2 && !result; ++attempt) {
      const auto sent = std::chrono::steady_clock::now();
      CompletionResult reply = completeWhole(*client, request, limits, *cancel, provider.address.label());
      providerTime += std::chrono::steady_clock::now() - sent;
      // A stop is checked before a provider error, so a cancelled call always reports
      // AI_CANCELLED.
      if (reply.cancelled) throw ActionError("AI_CANCELLED", {"已停止逐章通读", "Reading chapter by chapter was stopped"});
      if (reply.error) throw ActionError("AI_PROVIDER", *reply.error);
      lastReply = reply.content;
      // On failure `problem` receives the reason, which is used both in the log line and in the
      // final error.
      result = parseChapterPassReply(reply.content, unit.chapter, firstParagraph, lastParagraph, problem);
      if (!result)
        std::cerr << "[quillora-server] chapter pass " << unit.chapter << "." << unit.part << ": reply of the wrong shape ("
                  << problem.en << ")" << (attempt == 0 ? ", asking again" : "") << "\n";
    }
    if (!result) {
      // Quotes at most 600 characters of the last reply, with the API key scrubbed from it.
      std::string said = keepStartChars(scrubProviderText(lastReply, provider.settings.apiKey), 600);
      const std::string n = std::to_string(unit.chapter);
      throw ActionError("AI_BAD_REPLY", {"第" + n + "章的 AI 回复格式不对（" + problem.zh + "），重试一次后仍是如此。AI 的回复：" + said,
                                         "The AI's reply for chapter " + n + " was not in the form asked for (" + problem.en +
                                             "), also when asked again. The AI replied: " + said});
    }
    ctx.db.write([&](Connection& c) {
      // The chapter may have gone meanwhile; its pass then has nothing to belong to.
      auto st = c.prepare("SELECT 1 FROM chapters WHERE id=? AND doc_id=?");
      st.bind(1, chapterId).bind(2, docId);
      // Writes nothing when the chapter no longer exists, but the parsed result is still returned
      // to the caller. The stored key includes the unit's digest and the prompt version.
      if (st.step()) storePass(c, docId, {chapterId, unit.part, unit.digest, s.promptVersion}, result->toJson());
    });
    json out = resultJson(unit, *result, false);
    // Both timings are reported in whole microseconds.
    const auto us = [](auto d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); };
    out["timing"] = {{"totalUs", us(std::chrono::steady_clock::now() - started)}, {"providerUs", us(providerTime)}};
    return out;
  });

  actions.add("novelReview.cancel", [passes](ActionContext&, const Params& p) {
    // Reports false when no pass was registered for the article.
    return json{{"cancelled", passes->cancel(p.id("docId"))}};
  });
}

}  // namespace quillora
