/*
 * Tests the full-text search behind search.query on a Manuscript article of two chapters, and the
 * findInText check it applies to each hit. The case comments mark three-character queries as going
 * through the index and shorter ones through a scan. Either way, a hit must also pass findInText
 * with the index's own case folding from indexCaseFold. The tests cover what a hit reports, how
 * the index follows every change to the current text, the literal treatment of query syntax, scope
 * and limits, refusals, and the migration that indexes existing text.
 */
#include <gtest/gtest.h>

#include <set>

#include "store/db.h"
#include "store/index_folding.h"
#include "store/migrations.h"
#include "support/test_service.h"
#include "text/text_search.h"

namespace quillora {
namespace {

using test::json;
using test::TestService;

// An article with two chapters of paragraphs in Chinese and English.
struct Manuscript {
  TestService svc;
  std::string docId;
  std::vector<std::string> chapters;
  std::vector<std::string> paragraphs;  // in reading order

  // Chapter 0 gets paragraphs 0 and 1 in Chinese, and chapter 1 gets paragraphs 2 and 3 in
  // English. Paragraph 3 is full of characters that a query syntax could treat specially.
  Manuscript() {
    docId = svc.call("documents.create", {{"title", "红楼梦"}, {"description", ""}, {"templateId", "novel"}})
                .data()["id"];
    for (const char* title : {"第一回", "Chapter Two"})
      chapters.push_back(svc.call("chapters.create", {{"docId", docId}, {"title", title}}).data()["id"]);
    add(0, "林黛玉进贾府，宝玉初见黛玉。");
    add(0, "贾母笑道：这是凤辣子。");
    add(1, "Sherlock HOLMES lived at 221B Baker Street.");
    add(1, "Watson wrote: \"NEAR(the-door)\": yes* AND no -- col:value (x OR y)");
  }
  std::string add(int chapter, const std::string& text, const std::string& name = "") {
    std::string id = svc.call("paragraphs.create", {{"docId", docId}, {"chapterId", chapters[chapter]}, {"name", name}})
                         .data()["id"];
    save(chapter, id, text);
    paragraphs.push_back(id);
    return id;
  }
  std::string save(int chapter, const std::string& paragraphId, const std::string& text) {
    auto r = svc.call("paragraphDrafts.create",
                      {{"docId", docId}, {"chapterId", chapters[chapter]}, {"paragraphId", paragraphId}, {"content", text}});
    EXPECT_TRUE(r.ok()) << r.raw;
    return r.data()["id"];
  }
  // Sets the query and, unless the caller chose a docId, limits the search to this article.
  test::Reply search(const std::string& query, json extra = json::object()) {
    extra["query"] = query;
    if (!extra.contains("docId")) extra["docId"] = docId;
    return svc.call("search.query", extra);
  }
  // Ids of the paragraphs or attachments hit, in reply order.
  std::vector<std::string> hitIds(const std::string& query) {
    auto r = search(query);
    EXPECT_TRUE(r.ok()) << query << ": " << r.raw;
    std::vector<std::string> out;
    if (!r.ok()) return out;
    for (const auto& h : r.data()["hits"])
      out.push_back(h.value("paragraphId", h.value("attachmentId", std::string())));
    return out;
  }
};

TEST(Search, FindsChineseAndEnglishTextCaseInsensitively) {
  Manuscript m;
  const auto& p = m.paragraphs;
  struct Case {
    const char* query;
    std::vector<std::string> expected;
  } cases[] = {
      {"林黛玉", {p[0]}},             // three characters: through the index
      {"黛玉", {p[0]}},               // two: the scan
      {"玉", {p[0]}},
      {"贾", {p[0], p[1]}},            // reading order across paragraphs
      {"holmes", {p[2]}},              // Latin folds both ways
      {"bAKER sTREET", {p[2]}},
      {"221b", {p[2]}},
      {"Mycroft", {}},
      {"宝玉初见黛玉进", {}},           // every trigram occurs, the phrase does not
  };
  // Each query must return exactly these paragraph ids in this order, and nothing else.
  for (const auto& c : cases) EXPECT_EQ(m.hitIds(c.query), c.expected) << c.query;
}

TEST(Search, HitCarriesPlaceTitlesAndMarkedSnippet) {
  Manuscript m;
  auto r = m.search("黛玉");
  ASSERT_TRUE(r.ok()) << r.raw;
  const auto& hit = r.data()["hits"][0];
  EXPECT_EQ(hit["kind"], "paragraph");
  EXPECT_EQ(hit["docId"], m.docId);
  EXPECT_EQ(hit["docTitle"], "红楼梦");
  EXPECT_EQ(hit["chapterId"], m.chapters[0]);
  EXPECT_EQ(hit["chapterTitle"], "第一回");
  EXPECT_EQ(hit["paragraphNumber"], 1);
  // 黛玉 occurs twice in paragraph 0; the snippet and offset describe the first occurrence.
  EXPECT_EQ(hit["matchCount"], 2);
  EXPECT_EQ(hit["snippet"]["before"], "林");
  EXPECT_EQ(hit["snippet"]["match"], "黛玉");
  // Offset 1: one character, 林, comes before the match.
  EXPECT_EQ(hit["offset"], 1);
  EXPECT_EQ(hit["length"], 2);
  // more is false: no hits were left out.
  EXPECT_EQ(r.data()["more"], false);

  // The snippet keeps the text's own case; the offset counts UTF-16 units like the page.
  auto english = m.search("baker");
  EXPECT_EQ(english.data()["hits"][0]["snippet"]["match"], "Baker");
  // Paragraph 2 is numbered 1, since numbering restarts with each chapter.
  EXPECT_EQ(english.data()["hits"][0]["paragraphNumber"], 1);
}

TEST(Search, FindsAttachmentText) {
  Manuscript m;
  ASSERT_TRUE(m.svc.call("attachments.ensure", {{"docId", m.docId}, {"type", "characters"}}).ok());
  auto saved = m.svc.call("attachmentDrafts.create",
                          {{"docId", m.docId}, {"type", "characters"}, {"content", "王熙凤：荣国府管家，人称凤辣子。"}});
  ASSERT_TRUE(saved.ok()) << saved.raw;
  auto r = m.search("凤辣子");
  ASSERT_TRUE(r.ok()) << r.raw;
  const auto& hits = r.data()["hits"];
  // Both the attachment and paragraph 1 contain 凤辣子.
  ASSERT_EQ(hits.size(), 2u);
  // Attachments come before the chapters, as in the outline.
  EXPECT_EQ(hits[0]["kind"], "attachment");
  EXPECT_EQ(hits[0]["attachmentType"], "characters");
  EXPECT_EQ(hits[1]["paragraphId"], m.paragraphs[1]);
}

TEST(Search, FollowsEveryChangeOfTheCurrentText) {
  Manuscript m;
  const std::string first = m.paragraphs[0];
  json para = {{"docId", m.docId}, {"chapterId", m.chapters[0]}, {"paragraphId", first}};
  // The first version of paragraph 0, which is listed as chapter 0's first paragraph.
  std::string oldVersion = m.svc.call("paragraphs.list", {{"docId", m.docId}, {"chapterId", m.chapters[0]}})
                               .data()[0]["currentDraftId"];

  // A new version replaces the old text in the index.
  std::string newVersion = m.save(0, first, "薛宝钗进京。");
  EXPECT_TRUE(m.hitIds("林黛玉").empty());
  EXPECT_EQ(m.hitIds("薛宝钗"), std::vector<std::string>{first});

  // Choosing the old version makes its text the one found.
  json choose = para;
  choose["currentDraftId"] = oldVersion;
  ASSERT_TRUE(m.svc.call("paragraphs.update", choose).ok());
  EXPECT_EQ(m.hitIds("林黛玉"), std::vector<std::string>{first});
  EXPECT_TRUE(m.hitIds("薛宝钗").empty());

  // Deleting the current version falls back to the newest remaining one.
  json del = para;
  del["draftId"] = oldVersion;
  // oldVersion is current again; deleting it leaves newVersion as the only version, and its text
  // is found again.
  ASSERT_TRUE(m.svc.call("paragraphDrafts.delete", del).ok());
  EXPECT_EQ(m.hitIds("薛宝钗"), std::vector<std::string>{first});
  del["draftId"] = newVersion;
  // Deleting the last version leaves the paragraph no text to find.
  ASSERT_TRUE(m.svc.call("paragraphDrafts.delete", del).ok());
  EXPECT_TRUE(m.hitIds("薛宝钗").empty());

  // A deleted paragraph, a deleted chapter (its paragraphs go with it) and a deleted article
  // are no longer found.
  ASSERT_TRUE(m.svc.call("paragraphs.delete", {{"docId", m.docId}, {"chapterId", m.chapters[0]}, {"paragraphId", m.paragraphs[1]}}).ok());
  EXPECT_TRUE(m.hitIds("凤辣子").empty());
  ASSERT_TRUE(m.svc.call("chapters.delete", {{"docId", m.docId}, {"chapterId", m.chapters[1]}}).ok());
  EXPECT_TRUE(m.hitIds("Holmes").empty());
  std::string other = m.svc.call("documents.create", {{"title", "B"}, {"description", ""}, {"templateId", "novel"}}).data()["id"];
  ASSERT_TRUE(m.svc.call("documents.delete", {{"docId", m.docId}}).ok());
  // With no docId the search spans all articles, and none of them has any text left.
  auto everywhere = m.svc.call("search.query", {{"query", "a"}});
  ASSERT_TRUE(everywhere.ok());
  EXPECT_TRUE(everywhere.data()["hits"].empty());
  // Both index tables must be empty, so deleting the article removed its rows rather than only
  // hiding them.
  auto rows = m.svc.app().db().read([](Connection& c) {
    auto st = c.prepare("SELECT (SELECT COUNT(*) FROM search_entries) + (SELECT COUNT(*) FROM search_text)");
    st.step();
    return st.integer(0);
  });
  EXPECT_EQ(rows, 0);
}

TEST(Search, ImportedTextIsFound) {
  TestService svc;
  auto doc = svc.call("documents.importText",
                      {{"title", "导入"}, {"templateId", "novel"}, {"content", "第一章 开端\n\n大观园里花开正好。\n"}});
  ASSERT_TRUE(doc.ok()) << doc.raw;
  // Text brought in by documents.importText is indexed like saved versions, so the body line gives
  // one hit.
  auto r = svc.call("search.query", {{"docId", doc.data()["id"]}, {"query", "大观园"}});
  ASSERT_TRUE(r.ok()) << r.raw;
  EXPECT_EQ(r.data()["hits"].size(), 1u);
}

TEST(Search, SpecialCharactersAreSearchedLiterally) {
  Manuscript m;
  const std::string watson = m.paragraphs[3];
  struct Case {
    const char* query;
    bool found;
  } cases[] = {
      {"\"", true},          {"*", true},           {"(", true},        {"NEAR", true},
      {"-", true},           {":", true},           {"\"NEAR(", true},   {"yes* AND", true},
      {"col:value", true},   {"(x OR y)", true},    {"the-door", true},  {"NEAR(a b)", false},
      {"x OR z", false},     {"^Watson", false},    {"\"\"\"", false},   {"Wat*", false},
      {"-- col", true},      {"AND", true},         {"OR y)", true},
  };
  // Only paragraph 3 contains these characters, so each hit list is either exactly that paragraph
  // or empty. Wat* and NEAR(a b) finding nothing shows that * is no prefix wildcard and NEAR is no
  // operator.
  for (const auto& c : cases) {
    auto ids = m.hitIds(c.query);
    EXPECT_EQ(ids, c.found ? std::vector<std::string>{watson} : std::vector<std::string>{}) << c.query;
  }
}

TEST(Search, ScopeLimitAndRefusals) {
  Manuscript m;
  std::string other = m.svc.call("documents.create", {{"title", "另一部"}, {"description", ""}, {"templateId", "novel"}})
                          .data()["id"];
  std::string ch = m.svc.call("chapters.create", {{"docId", other}, {"title", "一"}}).data()["id"];
  std::string p = m.svc.call("paragraphs.create", {{"docId", other}, {"chapterId", ch}, {"name", "开头"}}).data()["id"];
  m.svc.call("paragraphDrafts.create", {{"docId", other}, {"chapterId", ch}, {"paragraphId", p}, {"content", "黛玉葬花。"}});

  // Scoped to the first article, 黛玉 is found once, in paragraph 0.
  EXPECT_EQ(m.hitIds("黛玉").size(), 1u);
  // Without a docId, both articles are searched.
  auto all = m.svc.call("search.query", {{"query", "黛玉"}});
  ASSERT_TRUE(all.ok()) << all.raw;
  ASSERT_EQ(all.data()["hits"].size(), 2u);
  // The article changed last comes first.
  EXPECT_EQ(all.data()["hits"][0]["docTitle"], "另一部");
  EXPECT_EQ(all.data()["hits"][0]["paragraphName"], "开头");

  // With limit 1, one hit is returned and more tells that another was left out.
  auto limited = m.svc.call("search.query", {{"query", "黛玉"}, {"limit", 1}});
  EXPECT_EQ(limited.data()["hits"].size(), 1u);
  EXPECT_EQ(limited.data()["more"], true);

  // Each of these must be refused with a message: an empty or blank query, a 201-character query,
  // a number as query, and an unknown docId.
  for (const json& bad : {json{{"query", ""}}, json{{"query", "   "}}, json{{"query", std::string(201, 'a')}},
                          json{{"query", 3}}, json{{"docId", "missing"}, {"query", "abc"}}}) {
    auto r = m.svc.call("search.query", bad);
    EXPECT_FALSE(r.ok()) << bad.dump();
    EXPECT_FALSE(r.error().empty()) << bad.dump();
  }
}

// Data written before the index existed is indexed by the migration that adds it.
TEST(Search, MigrationIndexesExistingText) {
  Manuscript m;
  auto& db = m.svc.app().db();
  // Undoes the later migrations inside one write, so the file looks like schema version 2 that
  // holds text but has no index.
  db.write([](Connection& c) {
    // Back to a version-2 file: what the later migrations add goes too (triggers first, since
    // dropping a column checks every trigger against the tables left).
    for (const char* t : {"search_paragraph_current", "search_paragraph_version_added", "search_paragraph_gone",
                          "search_attachment_current", "search_attachment_version_added", "search_attachment_gone"})
      c.exec(std::string("DROP TRIGGER IF EXISTS ") + t);
    c.exec("DROP TABLE search_text; DROP TABLE search_entries; DROP TABLE snapshots; DROP TABLE chapter_passes;"
           "DROP TRIGGER IF EXISTS paragraph_version_size; DROP TABLE IF EXISTS paragraph_version_sizes;"
           "ALTER TABLE documents DROP COLUMN daily_goal; PRAGMA user_version=2");
  });
  // migrate runs from user_version 2 and must build the index from the text already stored.
  migrate(db);
  EXPECT_EQ(m.hitIds("林黛玉"), std::vector<std::string>{m.paragraphs[0]});
  EXPECT_EQ(m.hitIds("Baker"), std::vector<std::string>{m.paragraphs[2]});
}

// The index folds with its tokenizer's own table; the check of each hit must fold alike, or
// the index finds a text that the check then throws away (or the other way round).
TEST(Search, TheCheckOfAHitFoldsAsTheIndexDoes) {
  struct Case {
    const char* name;
    const char* stored;
    const char* query;
  } cases[] = {
      {"Romanian comma below", "Știința și arta", "ȘTIINȚA ȘI"},
      {"Greek capitals with tonos", "Ά Έ Ή Ί Ό Ύ Ώ", "ά έ ή ί ό ύ ώ"},
      {"Greek, lower stored", "όμορφη μέρα", "ΌΜΟΡΦΗ"},
      {"Ukrainian ghe with upturn", "Ґанок і ґрати", "ґАНОК"},
      {"Vietnamese", "Tiếng Việt có dấu", "TIẾNG VIỆT"},
      {"fullwidth Latin", "ＱＵＩＬＬＯＲＡ写作", "ｑｕｉｌｌｏｒａ"},
      {"short query, scanned", "Ґа", "ґа"},
      {"short fullwidth query", "ＡＢ", "ａｂ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Manuscript per case; the stored text sits between Chinese punctuation, so the match
    // is inside a longer paragraph.
    Manuscript m;
    std::string id = m.add(0, std::string("前文。") + c.stored + "。后文");
    // Each query differs from the stored text only in case, so a miss means the index and the
    // check folded differently.
    EXPECT_EQ(m.hitIds(c.query), std::vector<std::string>{id});
  }
}

TEST(TextSearch, MatchOffsetsAndFolding) {
  struct Case {
    const char* text;
    const char* query;
    bool found;
    std::size_t offset, length, count;
  } cases[] = {
      {"Élan vital, élan", "ÉLAN", true, 0, 4, 2},
      {"ПРИВЕТ мир", "привет", true, 0, 6, 1},
      {"😀黛玉", "黛玉", true, 2, 2, 1},  // an emoji is two UTF-16 units
      {"aaaa", "aa", true, 0, 2, 2},
      {"abc", "abcd", false, 0, 0, 0},
  };
  test::TempDir dir;
  Database db((dir.path() / "fold.db").string());
  // Uses the fold table of the index, the same one the search applies when it checks a hit.
  const CaseFold& fold = db.read([](Connection& c) -> const CaseFold& { return indexCaseFold(c); });
  for (const auto& c : cases) {
    // offset and length are in UTF-16 units, and count is of non-overlapping matches: aa in aaaa
    // counts 2.
    auto m = findInText(c.text, c.query, fold);
    ASSERT_EQ(m.has_value(), c.found) << c.text;
    if (!m) continue;
    EXPECT_EQ(m->offset, c.offset) << c.text;
    EXPECT_EQ(m->length, c.length) << c.text;
    EXPECT_EQ(m->count, c.count) << c.text;
  }
  // 100 x characters, the match, a line break and 100 y characters, so the snippet is cut on both
  // sides.
  std::string longText = std::string(100, 'x') + "needle\n" + std::string(100, 'y');
  auto m = findInText(longText, "NEEDLE", fold);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->cutBefore);
  EXPECT_TRUE(m->cutAfter);
  // before keeps only 20 units of the x run.
  EXPECT_EQ(m->before.size(), 20u);
  EXPECT_EQ(m->after.substr(0, 2), " y");  // line breaks shown as blanks
}

}  // namespace
}  // namespace quillora
