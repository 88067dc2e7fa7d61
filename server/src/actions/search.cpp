#include "actions/action_error.h"
#include "actions/registry.h"
#include "actions/search_params.h"
#include "store/db.h"
#include "store/index_folding.h"
#include "store/search_index.h"
#include "store/workspace_queries.h"
#include "text/text_search.h"

namespace quillora {

namespace {

constexpr long long kDefaultLimit = 50;
constexpr long long kMaxLimit = 200;
// Trigrams need three characters; shorter queries are answered by reading the texts.
constexpr std::size_t kShortestIndexedQuery = 3;

json hitJson(Connection& c, const IndexedText& t, const TextMatch& m) {
  json hit = {{"kind", t.kind},
              {"docId", t.docId},
              {"docTitle", t.docTitle},
              {"snippet",
               {{"before", m.before}, {"match", m.match}, {"after", m.after},
                {"cutBefore", m.cutBefore}, {"cutAfter", m.cutAfter}}},
              {"offset", m.offset},
              {"length", m.length},
              {"matchCount", m.count},
              {"versionId", t.versionId}};
  if (t.kind == "paragraph") {
    hit["chapterId"] = t.chapterId;
    hit["chapterTitle"] = t.chapterTitle;
    hit["paragraphId"] = t.ownerId;
    hit["paragraphName"] = t.paragraphName;
    hit["paragraphNumber"] = paragraphNumber(c, t.ownerId);
  } else {
    hit["attachmentId"] = t.ownerId;
    hit["attachmentType"] = t.attachmentType;
    hit["attachmentName"] = t.attachmentName;
  }
  return hit;
}

}  // namespace

void registerSearchActions(ActionRegistry& r) {
  // {docId?, query, limit?, matchCase?, wholeWord?} -> {hits, more}: one hit per paragraph or
  // attachment whose current text holds the query, in reading order; `more` tells that the
  // limit cut the list. Each hit names the version it was found in, which a replace needs.
  r.add("search.query", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.has("docId") ? p.id("docId") : std::string();
    std::string query = p.str("query");
    auto limit = std::min(p.optPositiveInt("limit").value_or(kDefaultLimit), kMaxLimit);
    MatchOptions options = matchOptions(p);
    checkSearchQuery(query);
    std::size_t chars = codePointCount(query);

    return ctx.db.read([&](Connection& c) {
      if (!docId.empty()) requireArticle(c, docId);
      std::string phrase = ftsPhrase(query);
      json hits = json::array();
      bool more = false;
      // The index narrows the candidates; the text itself decides, so both paths agree on
      // what matches and where.
      bool indexed = chars >= kShortestIndexedQuery;
      // A scan for a caseless query lets SQLite drop the texts without it before sorting.
      const CaseFold& fold = indexCaseFold(c);
      const std::string* literal = !indexed && isCaseless(query, fold) ? &query : nullptr;
      visitIndexedTexts(c, docId, indexed ? &phrase : nullptr, literal, [&](IndexedText&& t) {
        auto m = findInText(t.body, query, fold, options);
        if (!m) return true;
        if (static_cast<long long>(hits.size()) == limit) {
          more = true;
          return false;
        }
        hits.push_back(hitJson(c, t, *m));
        return true;
      });
      return json{{"hits", std::move(hits)}, {"more", more}};
    });
  });
}

}  // namespace quillora
