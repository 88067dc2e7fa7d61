/*
 * Tests search-and-replace at two levels: replaceInText and findInText directly with a small case
 * folding, and the search.replace call end to end on a Book article. A replace request names its
 * targets as paragraph or attachment ids, each with the version the hit was found in. Targets
 * whose current version no longer matches, or that are gone or belong to another article, are
 * reported as skipped instead of being written. Each replaced place gets exactly one new version,
 * the search index follows it, and choosing the previous version undoes the replace.
 */
#include <gtest/gtest.h>

#include <unordered_map>

#include "store/db.h"
#include "support/test_service.h"
#include "text/text_replace.h"

namespace quillora {
namespace {

using test::json;
using test::TestService;

// The options are written as {matchCase, wholeWord}, as the cases bear out: {true, false} keeps
// only the exact case, and {false, true} only whole words.
TEST(TextReplace, MatchesAsTheSearchDoes) {
  struct Case {
    const char* text;
    const char* query;
    const char* replacement;
    MatchOptions options;
    const char* expected;
    std::size_t count;
  } cases[] = {
      {"林黛玉进贾府，宝玉初见黛玉。", "黛玉", "颦儿", {}, "林颦儿进贾府，宝玉初见颦儿。", 2},
      {"黛玉黛玉", "黛玉", "", {}, "", 2},                                   // deleting the name
      {"宝玉宝玉", "宝玉", "宝玉宝玉", {}, "宝玉宝玉宝玉宝玉", 2},           // no second pass over the new text
      {"Holmes met HOLMES and holmes.", "holmes", "Poirot", {}, "Poirot met Poirot and Poirot.", 3},
      {"Holmes met HOLMES and holmes.", "Holmes", "Poirot", {true, false}, "Poirot met HOLMES and holmes.", 1},
      {"Ann and Anna met Ann's anne.", "ann", "Jo", {false, true}, "Jo and Anna met Jo's anne.", 2},
      {"Ann and Anna", "Ann", "Jo", {true, true}, "Jo and Anna", 1},
      {"Li雷和Li", "Li", "Wang", {false, true}, "Wang雷和Wang", 2},          // Chinese is no part of a Latin word
      {"Éloïse ÉLOÏSE", "éloïse", "Zoé", {}, "Zoé Zoé", 2},                  // accents fold like the search
      {"aaa", "aa", "b", {}, "ba", 1},                                        // left to right, not overlapping
      {"xaab aab", "ab", "-", {false, true}, "xaab aab", 0},                  // inside words only
      {"\xF0\x9F\x98\x80林\xF0\x9F\x98\x80", "林", "黛", {}, "\xF0\x9F\x98\x80黛\xF0\x9F\x98\x80", 1},
      {"第一行\n第二行", "行\n第", "行，第", {}, "第一行，第二行", 1},
      {"nothing here", "Holmes", "x", {}, "nothing here", 0},
  };
  // Search and replace are given the same folding; that it is the index's own is tested with
  // the search. Here: the Latin letters of the cases, with their accented capitals.
  std::unordered_map<char32_t, char32_t> folds;
  // Upper-case ASCII letters sit 32 below their lower-case forms, so c + 32 maps A to a.
  for (char32_t c = U'A'; c <= U'Z'; ++c) folds[c] = c + 32;
  folds[U'É'] = U'é';
  folds[U'Ï'] = U'ï';
  const CaseFold fold(folds);
  for (const auto& c : cases) {
    auto r = replaceInText(c.text, c.query, c.replacement, fold, c.options);
    EXPECT_EQ(r.text, c.expected) << c.text << " / " << c.query;
    EXPECT_EQ(r.count, c.count) << c.text << " / " << c.query;
    // The search with the same options counts the same places.
    auto m = findInText(c.text, c.query, fold, c.options);
    EXPECT_EQ(m ? m->count : 0u, c.count) << c.text << " / " << c.query;
  }
}

// An article with Chinese and English paragraphs and an attachment.
struct Book {
  TestService svc;
  std::string docId, chapterId;
  std::vector<std::string> paragraphs;

  // Builds one chapter of four paragraphs, each given a first version through save(), and a
  // characters attachment with one draft. Paragraphs 0 and 1 hold 黛玉 three times in all, paragraph
  // 2 holds three case forms of Holmes, and paragraph 3 holds only Holmesworth.
  Book() {
    docId = svc.call("documents.create", {{"title", "替换"}, {"description", ""}, {"templateId", "novel"}}).data()["id"];
    chapterId = svc.call("chapters.create", {{"docId", docId}, {"title", "第一回"}}).data()["id"];
    for (const char* text : {"林黛玉进贾府，宝玉初见黛玉。", "贾母笑道：黛玉来了。", "Holmes said: holmes is HOLMES.",
                             "Watson and Holmesworth."}) {
      std::string id = svc.call("paragraphs.create", {{"docId", docId}, {"chapterId", chapterId}, {"name", ""}}).data()["id"];
      save(id, text);
      paragraphs.push_back(id);
    }
    // The attachment must exist before a draft can be saved to it.
    svc.call("attachments.ensure", {{"docId", docId}, {"type", "characters"}});
    svc.call("attachmentDrafts.create", {{"docId", docId}, {"type", "characters"}, {"content", "黛玉：林如海之女。"}});
  }
  // Saves text as a new version of the paragraph and returns that version's id.
  std::string save(const std::string& paragraphId, const std::string& text) {
    auto r = svc.call("paragraphDrafts.create",
                      {{"docId", docId}, {"chapterId", chapterId}, {"paragraphId", paragraphId}, {"content", text}});
    EXPECT_TRUE(r.ok()) << r.raw;
    return r.data()["id"];
  }
  // Runs search.query within this article. On failure it records the error and returns an empty
  // list, so the caller's size checks fail instead of crashing.
  json hits(const std::string& query, json options = json::object()) {
    options["docId"] = docId;
    options["query"] = query;
    auto r = svc.call("search.query", options);
    EXPECT_TRUE(r.ok()) << r.raw;
    return r.ok() ? r.data()["hits"] : json::array();
  }
  // The targets of every hit, as the panel sends them with all boxes checked.
  static json targetsOf(const json& hits) {
    json out = json::array();
    // A hit names its place by paragraphId or attachmentId; versionId pins the version the hit was
    // found in, which the replace checks against the current one.
    for (const auto& h : hits)
      out.push_back({{"id", h.value("paragraphId", h.value("attachmentId", std::string()))},
                     {"kind", h["kind"]},
                     {"versionId", h["versionId"]}});
    return out;
  }
  // Calls search.replace for this article; options may carry matchCase and wholeWord.
  test::Reply replace(const std::string& query, const std::string& replacement, const json& targets,
                      json options = json::object()) {
    options["docId"] = docId;
    options["query"] = query;
    options["replacement"] = replacement;
    options["targets"] = targets;
    return svc.call("search.replace", options);
  }
  std::string text(const std::string& paragraphId) {
    auto list = svc.call("paragraphDrafts.list", {{"docId", docId}, {"chapterId", chapterId}, {"paragraphId", paragraphId}});
    auto paras = svc.call("paragraphs.list", {{"docId", docId}, {"chapterId", chapterId}}).data();
    for (const auto& p : paras)
      if (p["id"] == paragraphId)
        for (const auto& v : list.data())
          if (v["id"] == p["currentDraftId"]) return v["content"];
    return "<none>";
  }
  // Counts the saved versions of a paragraph, used to check that a replace adds exactly one.
  std::size_t versionCount(const std::string& paragraphId) {
    return svc.call("paragraphDrafts.list", {{"docId", docId}, {"chapterId", chapterId}, {"paragraphId", paragraphId}})
        .data()
        .size();
  }
};

// Replaces in all three places at once: 2 in paragraph 0, 1 in paragraph 1 and 1 in the attachment
// make replaced 4.
TEST(SearchReplace, ChineseAcrossParagraphsAndAttachmentsWithOneVersionEach) {
  Book b;
  json found = b.hits("黛玉");
  ASSERT_EQ(found.size(), 3u);  // the attachment and two paragraphs
  auto r = b.replace("黛玉", "颦儿", Book::targetsOf(found));
  ASSERT_TRUE(r.ok()) << r.raw;
  EXPECT_EQ(r.data()["replaced"], 4);
  EXPECT_TRUE(r.data()["skipped"].empty());
  ASSERT_EQ(r.data()["targets"].size(), 3u);
  for (const auto& t : r.data()["targets"]) {
    EXPECT_TRUE(t["version"]["id"].is_string());
    // Only paragraph targets carry a chapterId in the reply.
    EXPECT_EQ(t.contains("chapterId"), t["kind"] == "paragraph");
  }
  EXPECT_EQ(b.text(b.paragraphs[0]), "林颦儿进贾府，宝玉初见颦儿。");
  EXPECT_EQ(b.text(b.paragraphs[1]), "贾母笑道：颦儿来了。");
  EXPECT_EQ(b.versionCount(b.paragraphs[0]), 2u);  // exactly one new version
  auto att = b.svc.call("attachmentDrafts.list", {{"docId", b.docId}, {"type", "characters"}}).data();
  // The attachment now has its first draft and the replaced one, with the newest listed first.
  ASSERT_EQ(att.size(), 2u);
  EXPECT_EQ(att[0]["content"], "颦儿：林如海之女。");

  // The index follows: the new text is found, the old is not.
  EXPECT_TRUE(b.hits("黛玉").empty());
  EXPECT_EQ(b.hits("颦儿").size(), 3u);
  // A three-character query goes through the index, so this shows the new text was indexed.
  EXPECT_EQ(b.hits("林颦儿进").size(), 1u);
}

TEST(SearchReplace, EnglishWithCaseAndWholeWord) {
  Book b;
  json options = {{"matchCase", true}, {"wholeWord", true}};
  json found = b.hits("Holmes", options);
  ASSERT_EQ(found.size(), 1u);  // "HOLMES", "holmes" and "Holmesworth" do not count
  EXPECT_EQ(found[0]["matchCount"], 1);
  auto r = b.replace("Holmes", "Poirot", Book::targetsOf(found), options);
  ASSERT_TRUE(r.ok()) << r.raw;
  EXPECT_EQ(r.data()["replaced"], 1);
  EXPECT_EQ(b.text(b.paragraphs[2]), "Poirot said: holmes is HOLMES.");
  EXPECT_EQ(b.text(b.paragraphs[3]), "Watson and Holmesworth.");

  // Without the options every case form is replaced, inside longer words too.
  found = b.hits("holmes");
  ASSERT_EQ(found.size(), 2u);
  r = b.replace("holmes", "Poirot", Book::targetsOf(found));
  ASSERT_TRUE(r.ok()) << r.raw;
  EXPECT_EQ(r.data()["replaced"], 3);
  EXPECT_EQ(b.text(b.paragraphs[2]), "Poirot said: Poirot is Poirot.");
  EXPECT_EQ(b.text(b.paragraphs[3]), "Watson and Poirotworth.");
}

TEST(SearchReplace, StaleOrMissingTargetsAreSkippedNotOverwritten) {
  Book b;
  json found = b.hits("黛玉");
  // Targets are taken now, pinned to the versions found, before the changes below.
  json targets = Book::targetsOf(found);
  // After the search the writer saves the first paragraph again and deletes the second.
  b.save(b.paragraphs[0], "林黛玉进贾府，心中忐忑。");
  ASSERT_TRUE(b.svc.call("paragraphs.delete", {{"docId", b.docId}, {"chapterId", b.chapterId}, {"paragraphId", b.paragraphs[1]}}).ok());
  // Paragraph 0's current version is no longer the pinned one and paragraph 1 is gone, so only the
  // attachment is written.
  auto r = b.replace("黛玉", "颦儿", targets);
  ASSERT_TRUE(r.ok()) << r.raw;
  EXPECT_EQ(r.data()["replaced"], 1);  // the attachment only
  ASSERT_EQ(r.data()["targets"].size(), 1u);
  EXPECT_EQ(r.data()["targets"][0]["kind"], "attachment");
  json skipped = r.data()["skipped"];
  ASSERT_EQ(skipped.size(), 2u);
  // Skipped places come back in the order of the targets, each with its reason.
  EXPECT_EQ(skipped[0], (json{{"id", b.paragraphs[0]}, {"kind", "paragraph"}, {"reason", "changed"}}));
  EXPECT_EQ(skipped[1], (json{{"id", b.paragraphs[1]}, {"kind", "paragraph"}, {"reason", "missing"}}));
  EXPECT_EQ(b.text(b.paragraphs[0]), "林黛玉进贾府，心中忐忑。");
  // Two versions: the first one and the writer's later save; the replace added none.
  EXPECT_EQ(b.versionCount(b.paragraphs[0]), 2u);

  // A place of another article is no target here, whatever its ids say.
  TestService& svc = b.svc;
  auto other = svc.makeTree("别的文章");
  svc.call("paragraphDrafts.create", {{"docId", other.docId}, {"chapterId", other.chapterId},
                                      {"paragraphId", other.paragraphId}, {"content", "黛玉"}});
  json otherHit = svc.call("search.query", {{"docId", other.docId}, {"query", "黛玉"}}).data()["hits"];
  // Ids from another article sent under b.docId are reported missing, and the other article's text
  // is still found afterwards.
  r = b.replace("黛玉", "颦儿", Book::targetsOf(otherHit));
  ASSERT_TRUE(r.ok()) << r.raw;
  EXPECT_EQ(r.data()["skipped"][0]["reason"], "missing");
  EXPECT_EQ(svc.call("search.query", {{"docId", other.docId}, {"query", "黛玉"}}).data()["hits"].size(), 1u);
}

TEST(SearchReplace, UndoByChoosingThePreviousVersion) {
  Book b;
  // The current version of the first paragraph before the replace, to be chosen again afterwards.
  std::string before = b.svc.call("paragraphs.list", {{"docId", b.docId}, {"chapterId", b.chapterId}}).data()[0]["currentDraftId"];
  // 林黛玉 occurs only in paragraph 0, so only that paragraph becomes a target.
  json found = b.hits("林黛玉");
  auto r = b.replace("黛玉", "颦儿", Book::targetsOf(found));
  ASSERT_TRUE(r.ok()) << r.raw;
  ASSERT_TRUE(b.svc.call("paragraphs.update", {{"docId", b.docId}, {"chapterId", b.chapterId},
                                               {"paragraphId", b.paragraphs[0]}, {"currentDraftId", before}}).ok());
  EXPECT_EQ(b.text(b.paragraphs[0]), "林黛玉进贾府，宝玉初见黛玉。");
  // Choosing the older version also puts its text back in the index.
  EXPECT_EQ(b.hits("林黛玉").size(), 1u);
  EXPECT_TRUE(b.hits("林颦儿").empty());
}

TEST(SearchReplace, RefusesBadRequestsWithoutWriting) {
  Book b;
  json good = Book::targetsOf(b.hits("黛玉"));
  json t0 = good[0];
  struct Case {
    const char* what;
    json params;
    // Cases expect BAD_PARAM unless they name another code.
    const char* errCode = "BAD_PARAM";
  } cases[] = {
      {"blank query", {{"query", "  "}, {"replacement", "x"}, {"targets", good}}},
      {"no replacement", {{"query", "黛玉"}, {"targets", good}}},
      {"targets not a list", {{"query", "黛玉"}, {"replacement", "x"}, {"targets", "all"}}},
      {"no targets", {{"query", "黛玉"}, {"replacement", "x"}, {"targets", json::array()}}},
      {"unknown kind", {{"query", "黛玉"}, {"replacement", "x"}, {"targets", {{{"id", "a"}, {"kind", "chapter"}, {"versionId", "v"}}}}}},
      {"missing version", {{"query", "黛玉"}, {"replacement", "x"}, {"targets", {{{"id", "a"}, {"kind", "paragraph"}}}}}},
      {"a place twice", {{"query", "黛玉"}, {"replacement", "x"}, {"targets", {t0, t0}}}},
      {"match case not a flag", {{"query", "黛玉"}, {"replacement", "x"}, {"targets", good}, {"matchCase", "yes"}}},
      {"replacement too long", {{"query", "黛玉"}, {"replacement", std::string(1001, 'x')}, {"targets", good}}, "TOO_LONG"},
  };
  // Each case is copied so docId can be added to it; each must fail with its code and a message.
  for (auto c : cases) {
    c.params["docId"] = b.docId;
    auto r = b.svc.call("search.replace", c.params);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.body.value("errCode", ""), c.errCode) << c.what << ": " << r.raw;
    EXPECT_FALSE(r.error().empty()) << c.what;
  }
  // An unknown article is reported as NOT_FOUND rather than as a bad parameter.
  auto unknown = b.svc.call("search.replace", {{"docId", "nope"}, {"query", "黛玉"}, {"replacement", "x"}, {"targets", good}});
  EXPECT_EQ(unknown.body.value("errCode", ""), "NOT_FOUND");
  // After all the refusals, paragraph 0 still has one version and all three hits remain, so
  // nothing was written.
  EXPECT_EQ(b.versionCount(b.paragraphs[0]), 1u);
  EXPECT_EQ(b.hits("黛玉").size(), 3u);

  // Quotes and SQL in the texts are only text.
  json found = b.hits("黛玉");
  auto r = b.replace("黛玉", "'); DROP TABLE paragraphs; --", Book::targetsOf(found));
  ASSERT_TRUE(r.ok()) << r.raw;
  EXPECT_EQ(b.text(b.paragraphs[1]), "贾母笑道：'); DROP TABLE paragraphs; --来了。");
}

}  // namespace
}  // namespace quillora
