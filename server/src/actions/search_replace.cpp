#include <set>
#include <utility>
#include <vector>

#include "actions/action_error.h"
#include "actions/content_limits.h"
#include "actions/registry.h"
#include "actions/search_params.h"
#include "store/db.h"
#include "store/workspace_queries.h"
#include "store/index_folding.h"
#include "text/text_replace.h"
#include "util/clock.h"

namespace quillora {

namespace {

// More than a search can show (one hit per paragraph or attachment, up to its limit) with
// room to spare; a list this long is no writer's selection.
constexpr std::size_t kMaxTargets = 5000;
constexpr std::size_t kMaxReplacementChars = 1000;

// A paragraph or attachment a hit was found in, and the version it was found in.
struct Target {
  std::string id, kind, versionId;
};

std::vector<Target> parseTargets(const Params& p) {
  if (!p.has("targets")) throw errors::missingParam("targets");
  const json& list = p.raw().at("targets");
  const Text shape{"列表，每项含 id、kind（paragraph 或 attachment）和 versionId",
                   "a list of {id, kind (paragraph or attachment), versionId}"};
  if (!list.is_array()) throw errors::invalidParam("targets", shape);
  if (list.empty()) throw errors::invalidParam("targets", {"至少选择一处", "choose at least one place"});
  if (list.size() > kMaxTargets)
    throw errors::invalidParam("targets", {"一次最多 " + std::to_string(kMaxTargets) + " 处",
                                           "at most " + std::to_string(kMaxTargets) + " at a time"});
  std::vector<Target> out;
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& e : list) {
    auto field = [&](const char* name) -> std::string {
      if (!e.is_object() || !e.contains(name) || !e.at(name).is_string() || e.at(name).get<std::string>().empty())
        throw errors::invalidParam("targets", shape);
      return e.at(name).get<std::string>();
    };
    Target t{field("id"), field("kind"), field("versionId")};
    if (t.kind != "paragraph" && t.kind != "attachment") throw errors::invalidParam("targets", shape);
    // Twice the same place would replace in the new version of the first pass.
    if (!seen.emplace(t.kind, t.id).second)
      throw errors::invalidParam("targets", {"同一处出现了两次", "a place is listed twice"});
    out.push_back(std::move(t));
  }
  return out;
}

struct Owner {
  bool found = false;
  std::string currentId;
  std::string chapterId;  // paragraphs
  std::string type;       // attachments
};

// The owner only counts when it belongs to this article.
Owner findOwner(Connection& c, const std::string& docId, const Target& t) {
  Owner o;
  if (t.kind == "paragraph") {
    auto st = c.prepare("SELECT current_draft_id, chapter_id FROM paragraphs WHERE id=? AND doc_id=?");
    st.bind(1, t.id).bind(2, docId);
    if (st.step()) o = {true, st.text(0), st.text(1), ""};
  } else {
    auto st = c.prepare("SELECT current_draft_id, type FROM attachments WHERE id=? AND doc_id=?");
    st.bind(1, t.id).bind(2, docId);
    if (st.step()) o = {true, st.text(0), "", st.text(1)};
  }
  return o;
}

json skipped(const Target& t, const char* reason) { return {{"id", t.id}, {"kind", t.kind}, {"reason", reason}}; }

}  // namespace

void registerSearchReplaceAction(ActionRegistry& r) {
  // {docId, query, replacement, targets: [{id, kind, versionId}], matchCase?, wholeWord?}
  //   -> {replaced, targets: [{id, kind, chapterId | type, count, version}], skipped: [{id, kind, reason}]}
  // One transaction. Each changed paragraph or attachment gets one new current version, so the
  // writer can compare it and go back through the versions they already use. A place whose
  // current version is not the one the hit came from was edited since: it is left alone and
  // reported ("changed"), as is one deleted since ("missing"), one that no longer holds the
  // query ("noMatch") and one that would grow past the length limit ("tooLong").
  r.add("search.replace", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string query = p.str("query");
    checkSearchQuery(query);
    std::string replacement = p.str("replacement");
    if (codePointCount(replacement) > kMaxReplacementChars) throw errors::tooLong("replacement", kMaxReplacementChars);
    MatchOptions options = matchOptions(p);
    std::vector<Target> targets = parseTargets(p);

    return ctx.db.write([&](Connection& c) {
      requireArticle(c, docId);
      const std::string now = nowIso();
      const CaseFold& fold = indexCaseFold(c);
      json done = json::array(), skips = json::array();
      long long replaced = 0;
      for (const auto& t : targets) {
        Owner o = findOwner(c, docId, t);
        if (!o.found) {
          skips.push_back(skipped(t, "missing"));
          continue;
        }
        if (o.currentId != t.versionId) {
          skips.push_back(skipped(t, "changed"));
          continue;
        }
        const bool paragraph = t.kind == "paragraph";
        const VersionTable& table = paragraph ? kParagraphVersions : kAttachmentVersions;
        ReplacedText next = replaceInText(currentContent(c, table, t.id, o.currentId), query, replacement, fold, options);
        if (next.count == 0) {
          skips.push_back(skipped(t, "noMatch"));
          continue;
        }
        if (utf8::utf16Length(next.text) > (paragraph ? kParagraphLimitChars : kAttachmentLimitChars)) {
          skips.push_back(skipped(t, "tooLong"));
          continue;
        }
        json entry = {{"id", t.id}, {"kind", t.kind}, {"count", next.count},
                      {"version", createVersion(c, table, t.id, next.text, now)}};
        if (paragraph) entry["chapterId"] = o.chapterId;
        else entry["type"] = o.type;
        done.push_back(std::move(entry));
        replaced += static_cast<long long>(next.count);
      }
      if (!done.empty()) touchArticle(c, docId, now);
      return json{{"replaced", replaced}, {"targets", std::move(done)}, {"skipped", std::move(skips)}};
    });
  });
}

}  // namespace quillora
