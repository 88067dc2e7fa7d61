/*
 * Tests the workspace actions of the service by calling them by name with JSON parameters through
 * a TestService, each test with a fresh service. The actions covered are paragraph and attachment
 * versions, chapter and paragraph order, deletes that reach everything below, and text import with
 * Markdown export. Most tests start from makeTree, which gives one document, one chapter and one
 * paragraph. They check the reply's ok flag, data and raw body, and use count to read row totals
 * straight from the store's tables. ids turns a reply list into its ids so that orders can be
 * compared as plain vectors.
 */
#include <gtest/gtest.h>

#include "store/db.h"
#include "support/test_service.h"
#include "text/utf8.h"

namespace quillora {
namespace {

using test::json;
using test::TestService;

// Keeps the list's order, so a whole ordering can be checked with one EXPECT_EQ.
std::vector<std::string> ids(const json& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e["id"]);
  return out;
}

// Runs one query inside a read on the app's database and returns column 0 of the first row. Every
// query passed here is a single COUNT or SUM that yields one row.
long long count(TestService& svc, const std::string& sql) {
  return svc.app().db().read([&](Connection& c) {
    auto st = c.prepare(sql);
    st.step();
    return st.integer(0);
  });
}

// Eight versions of one paragraph come back newest first. A limit of 6 keeps only the six newest.
// If the current version is older than that window, it is added as a seventh entry so it can still
// be shown.
TEST(Versions, ListWindowAppendsTheCurrentVersionWhenOlder) {
  TestService svc;
  auto t = svc.makeTree();
  json base = {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}};
  // Versions are saved in order, so this vector runs oldest first and reversing it gives the order
  // the list is expected to return.
  std::vector<std::string> created;  // oldest first
  for (int i = 0; i < 8; ++i) {
    json p = base;
    p["content"] = "v" + std::to_string(i);
    auto r = svc.call("paragraphDrafts.create", p);
    ASSERT_TRUE(r.ok()) << r.raw;
    created.push_back(r.data()["id"]);
  }
  std::vector<std::string> newestFirst(created.rbegin(), created.rend());

  // A new version is current.
  auto para = svc.call("paragraphs.list", {{"docId", t.docId}, {"chapterId", t.chapterId}});
  // Each create makes its version current, so after eight saves the current one is the last
  // created (v7).
  EXPECT_EQ(para.data()[0]["currentDraftId"], created.back());

  json all = base;
  EXPECT_EQ(ids(svc.call("paragraphDrafts.list", all).data()), newestFirst);

  json limited = base;
  limited["limit"] = 6;
  EXPECT_EQ(ids(svc.call("paragraphDrafts.list", limited).data()),
            std::vector<std::string>(newestFirst.begin(), newestFirst.begin() + 6));

  // Choose the oldest version: it is appended after the six newest.
  json choose = base;
  choose["currentDraftId"] = created.front();
  ASSERT_TRUE(svc.call("paragraphs.update", choose).ok());
  // Expected here: v7 down to v2 from the limit, then v0 added at the end because it is now
  // current, giving 7 entries.
  auto window = ids(svc.call("paragraphDrafts.list", limited).data());
  ASSERT_EQ(window.size(), 7u);
  EXPECT_EQ(window.back(), created.front());

  // Choosing another paragraph's version is refused.
  auto other = svc.call("paragraphs.create", {{"docId", t.docId}, {"chapterId", t.chapterId}, {"name", ""}});
  // The version belongs to the first paragraph, so naming it as current on the new paragraph must
  // fail.
  json foreign = {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", other.data()["id"]},
                  {"currentDraftId", created[0]}};
  EXPECT_FALSE(svc.call("paragraphs.update", foreign).ok());
}

// With versions A, B and C, where C is current: deleting C makes B current. Deleting A leaves B
// current because A was not current. Deleting B leaves no version, and currentDraftId becomes the
// empty string.
TEST(Versions, DeletingTheCurrentVersionMakesTheNewestRemainingCurrent) {
  TestService svc;
  auto t = svc.makeTree();
  json base = {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}};
  std::vector<std::string> v;
  for (const char* text : {"A", "B", "C"}) {
    json p = base;
    p["content"] = text;
    v.push_back(svc.call("paragraphDrafts.create", p).data()["id"]);
  }
  // Reads index 0 of the paragraph list, which works because makeTree's paragraph is the only one
  // in the chapter.
  auto current = [&] {
    return svc.call("paragraphs.list", {{"docId", t.docId}, {"chapterId", t.chapterId}}).data()[0]["currentDraftId"];
  };
  auto del = [&](const std::string& id) {
    json p = base;
    p["draftId"] = id;
    return svc.call("paragraphDrafts.delete", p);
  };
  // Each reply names the current version after the deletion, as the paragraph now stores it.
  auto deleted = del(v[2]);
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(current(), v[1]);
  EXPECT_EQ(deleted.data()["currentDraftId"], v[1]);
  deleted = del(v[0]);  // not current: current stays
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(current(), v[1]);
  EXPECT_EQ(deleted.data()["currentDraftId"], v[1]);
  deleted = del(v[1]);
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(current(), "");
  EXPECT_EQ(deleted.data()["currentDraftId"], "");
  EXPECT_FALSE(del(v[1]).ok()) << "deleting twice reports the missing version";
}

// Attachments are addressed by document and type, not by id. ensure returns the same attachment on
// a second call and starts it with no current version. Its versions follow the same rules as
// paragraph versions.
TEST(Versions, AttachmentsAreEnsuredOnceAndVersionedLikeParagraphs) {
  TestService svc;
  auto t = svc.makeTree();
  auto a1 = svc.call("attachments.ensure", {{"docId", t.docId}, {"type", "outline"}});
  auto a2 = svc.call("attachments.ensure", {{"docId", t.docId}, {"type", "outline"}});
  ASSERT_TRUE(a1.ok()) << a1.raw;
  EXPECT_EQ(a1.data()["id"], a2.data()["id"]);
  EXPECT_EQ(a1.data()["currentDraftId"], "");
  EXPECT_EQ(svc.call("attachments.list", {{"docId", t.docId}}).data().size(), 1u);

  json base = {{"docId", t.docId}, {"type", "outline"}};
  json c = base;
  c["content"] = "大纲一";
  std::string first = svc.call("attachmentDrafts.create", c).data()["id"];
  c["content"] = "大纲二";
  std::string second = svc.call("attachmentDrafts.create", c).data()["id"];
  EXPECT_EQ(svc.call("attachments.list", {{"docId", t.docId}}).data()[0]["currentDraftId"], second);

  json sw = base;
  sw["currentDraftId"] = first;
  ASSERT_TRUE(svc.call("attachments.update", sw).ok());
  EXPECT_EQ(svc.call("attachments.list", {{"docId", t.docId}}).data()[0]["currentDraftId"], first);
  // An unknown version id is refused just like another owner's version.
  sw["currentDraftId"] = "no-such-version";
  EXPECT_FALSE(svc.call("attachments.update", sw).ok());

  json del = base;
  del["draftId"] = first;
  auto deleted = svc.call("attachmentDrafts.delete", del);
  ASSERT_TRUE(deleted.ok());
  // first was not current, so deleting it leaves second current and second is the only version
  // listed.
  EXPECT_EQ(deleted.data()["currentDraftId"], second);
  EXPECT_EQ(svc.call("attachments.list", {{"docId", t.docId}}).data()[0]["currentDraftId"], second);
  EXPECT_EQ(ids(svc.call("attachmentDrafts.list", base).data()), std::vector<std::string>{second});

  // Over the editor's limit of 200000 characters.
  c["content"] = std::string(200001, 'x');
  EXPECT_FALSE(svc.call("attachmentDrafts.create", c).ok());
}

// Reorder takes the full new order of ids, and the list actions then return that order.
TEST(Structure, ReorderAndListOrder) {
  TestService svc;
  auto t = svc.makeTree();
  std::vector<std::string> chapters = {t.chapterId};
  for (const char* title : {"第二章", "第三章"})
    chapters.push_back(svc.call("chapters.create", {{"docId", t.docId}, {"title", title}}).data()["id"]);
  std::vector<std::string> order = {chapters[2], chapters[0], chapters[1]};
  ASSERT_TRUE(svc.call("documents.reorderChapters", {{"docId", t.docId}, {"chapterOrder", order}}).ok());
  EXPECT_EQ(ids(svc.call("chapters.list", {{"docId", t.docId}}).data()), order);

  std::vector<std::string> paras = {t.paragraphId};
  for (int i = 0; i < 2; ++i)
    paras.push_back(svc.call("paragraphs.create", {{"docId", t.docId}, {"chapterId", t.chapterId}, {"name", ""}}).data()["id"]);
  std::vector<std::string> porder = {paras[1], paras[2], paras[0]};
  ASSERT_TRUE(svc.call("paragraphs.reorder", {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphOrder", porder}}).ok());
  EXPECT_EQ(ids(svc.call("paragraphs.list", {{"docId", t.docId}, {"chapterId", t.chapterId}}).data()), porder);

  // The most recently changed article comes first.
  auto older = svc.makeTree("较早的文章");
  ASSERT_TRUE(svc.call("chapters.update", {{"docId", t.docId}, {"chapterId", t.chapterId}, {"title", "改名"}}).ok());
  auto list = ids(svc.call("documents.list").data());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], t.docId);
  EXPECT_EQ(list[1], older.docId);
}

// Two trees are built so that each delete can be shown to remove only the rows under its target:
// keep's rows must survive while t's go.
TEST(Structure, DeletingRemovesEverythingUnderneath) {
  TestService svc;
  auto keep = svc.makeTree("保留");
  auto t = svc.makeTree("删除");
  json v = {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}, {"content", "x"}};
  svc.call("paragraphDrafts.create", v);
  svc.call("attachments.ensure", {{"docId", t.docId}, {"type", "outline"}});
  svc.call("attachmentDrafts.create", {{"docId", t.docId}, {"type", "outline"}, {"content", "y"}});
  svc.call("paragraphDrafts.create", {{"docId", keep.docId}, {"chapterId", keep.chapterId}, {"paragraphId", keep.paragraphId}, {"content", "z"}});

  ASSERT_TRUE(svc.call("paragraphs.delete", {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}}).ok());
  // t's paragraph had one version; only keep's version remains.
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM paragraph_versions"), 1);

  ASSERT_TRUE(svc.call("documents.delete", {{"docId", t.docId}}).ok());
  // A count of 1 in each table is keep's document, chapter and paragraph. Attachments drop to 0
  // because only t had one.
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM documents"), 1);
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM chapters"), 1);
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM paragraphs"), 1);
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM paragraph_versions"), 1);
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM attachments"), 0);
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM attachment_versions"), 0);
  EXPECT_FALSE(svc.call("chapters.list", {{"docId", t.docId}}).ok());

  // Deleting a chapter takes its paragraphs and their versions with it, so both tables are now
  // empty.
  ASSERT_TRUE(svc.call("chapters.delete", {{"docId", keep.docId}, {"chapterId", keep.chapterId}}).ok());
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM paragraphs"), 0);
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM paragraph_versions"), 0);
}

// The heading line becomes chapter one's title, and long text lines are split into several
// paragraphs. This gives three paragraphs in chapter one plus one for the second chapter's line,
// so 4 versions in all. Each paragraph's only version is its current one.
TEST(ImportExport, ImportBuildsChaptersWithOneVersionPerParagraphAndExportReadsItBack) {
  TestService svc;
  std::string text = "第一章 起\n" + std::string(1500, 'a') + "\n" + std::string(700, 'b') + "\n第二章 落\n终。\n";
  auto r = svc.call("documents.importText", {{"title", "导入"}, {"templateId", "novel"}, {"content", text}});
  ASSERT_TRUE(r.ok()) << r.raw;
  std::string docId = r.data()["id"];
  auto chapters = svc.call("chapters.list", {{"docId", docId}}).data();
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0]["title"], "第一章 起");
  auto paras = svc.call("paragraphs.list", {{"docId", docId}, {"chapterId", chapters[0]["id"]}}).data();
  ASSERT_EQ(paras.size(), 3u);  // 1000 + 500, then 700 on its own
  for (const auto& p : paras) {
    auto versions = svc.call("paragraphDrafts.list", {{"docId", docId}, {"chapterId", chapters[0]["id"]}, {"paragraphId", p["id"]}}).data();
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]["id"], p["currentDraftId"]);
  }
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM paragraph_versions"), 4);

  svc.call("attachments.ensure", {{"docId", docId}, {"type", "outline"}});
  svc.call("attachmentDrafts.create", {{"docId", docId}, {"type", "outline"}, {"content", "主线"}});
  // With no X-Language header, the export uses Chinese headings. The title is written as "# ",
  // chapters and attachments as "## ", and each attachment is written with its current text.
  auto zh = svc.call("documents.export", {{"docId", docId}});
  EXPECT_EQ(zh.status, 200);
  EXPECT_NE(zh.raw.find("# 导入\n"), std::string::npos);
  EXPECT_NE(zh.raw.find("## 附件：大纲\n\n主线"), std::string::npos);
  EXPECT_NE(zh.raw.find("## 第二章 落\n\n终。"), std::string::npos);
  auto disp = zh.headers.find("Content-Disposition");
  ASSERT_NE(disp, zh.headers.end());
  // 导入 as the header carries it, percent-encoded UTF-8.
  EXPECT_NE(disp->second.find("filename*=UTF-8''%E5%AF%BC%E5%85%A5.md"), std::string::npos) << disp->second;

  // X-Language "en" switches the attachment heading to English.
  auto en = svc.call("documents.export", {{"docId", docId}}, {{"X-Language", "en"}});
  EXPECT_NE(en.raw.find("## Attachment: Outline"), std::string::npos);

  // A failed export returns a JSON error whose message follows X-Language, not a Markdown body.
  auto missing = svc.call("documents.export", {{"docId", "nope"}}, {{"X-Language", "en"}});
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("does not exist"), std::string::npos);
  auto type = missing.headers.find("Content-Type");
  EXPECT_NE(type->second.find("application/json"), std::string::npos);
}

// The import limit is counted in UTF-16 units, so each Chinese character counts once even though
// it takes three bytes in UTF-8. The text is built to be exactly 2,000,000 units: the 7-character
// heading, then 76,922 lines of 26 (reaching 1,999,979), then 21 single characters.
TEST(ImportExport, ImportLimitCountsCharactersAsThePageDoes) {
  TestService svc;
  // 2,000,000 Chinese characters are 6 MB but within the limit; one more is not.
  std::string line = std::string("　　") + "风从北方来，吹过长城的垛口，也吹过他手里的灯。\n";  // 26 characters
  std::string ok = "第一章 北风\n";  // 7 characters
  std::size_t n = 7;
  for (; n + 26 <= 2000000; n += 26) ok += line;
  for (; n < 2000000; ++n) ok += "字";
  ASSERT_EQ(utf8::utf16Length(ok), 2000000u);
  auto r = svc.call("documents.importText", {{"title", "满"}, {"templateId", "novel"}, {"content", ok}});
  ASSERT_TRUE(r.ok()) << r.error();
  // All of it, in one transaction: every paragraph has its one version.
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM paragraph_versions"), count(svc, "SELECT COUNT(*) FROM paragraphs"));
  // Only the line break at each cut is gone.
  long long paragraphs = count(svc, "SELECT COUNT(*) FROM paragraphs");
  // Well over 1900 paragraphs shows that the text was cut into many paragraphs rather than stored
  // as one.
  EXPECT_GT(paragraphs, 1900);
  // SQLite's LENGTH counts characters in text. The total is the input minus the 7 heading
  // characters, which became the chapter title, minus one line break for each of the paragraphs -
  // 1 cuts.
  EXPECT_EQ(count(svc, "SELECT SUM(LENGTH(content)) FROM paragraph_versions"), 2000000 - 7 - (paragraphs - 1));

  // The error code is the same in both languages, while the message states the limit in the form
  // that suits each language.
  for (const char* lang : {"zh", "en"}) {
    auto over = svc.call("documents.importText", {{"title", "超"}, {"templateId", "novel"}, {"content", ok + "字"}},
                         {{"X-Language", lang}});
    EXPECT_FALSE(over.ok());
    EXPECT_EQ(over.body["errCode"], "TOO_LONG");
    EXPECT_NE(over.error().find(std::string(lang) == "zh" ? "200 万字" : "2,000,000"), std::string::npos) << over.error();
  }
}

// Removes ASCII blanks and line breaks, plus the three-byte full-width space used for indenting.
// This lets the round trip be compared without depending on how import and export lay out
// whitespace.
std::string withoutBlanks(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r') {
      ++i;
    } else if (s.compare(i, 3, "　") == 0) {
      i += 3;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// The exported title line is dropped, and each "## " chapter prefix is turned back into a plain
// line. After that, the export must hold the same non-blank characters in the same order as the
// input.
TEST(ImportExport, ARoundTripThroughImportAndMarkdownExportKeepsEveryCharacter) {
  TestService svc;
  // Chapters of every size: one under a paragraph, one hard-wrapped over several, and a
  // Chinese one of one paragraph per line over several thousand characters.
  std::string wrapped;
  for (int i = 0; i < 40; ++i) wrapped += "The kettle sang on the stove while the rain went on,\nand nobody came to the door.\n\n";
  std::string lines;
  for (int i = 0; i < 120; ++i) lines += "　　“你来了。”他说，把灯放在桌上，窗外的雪还在下。\n";
  std::string text = "Chapter 1: Home\n\nShort.\n\nChapter 2: Rain\n\n" + wrapped + "第三章 雪夜\n" + lines;
  auto r = svc.call("documents.importText", {{"title", "往返"}, {"templateId", "novel"}, {"content", text}});
  ASSERT_TRUE(r.ok()) << r.raw;
  auto chapters = svc.call("chapters.list", {{"docId", r.data()["id"]}}).data();
  ASSERT_EQ(chapters.size(), 3u);
  auto exported = svc.call("documents.export", {{"docId", r.data()["id"]}});
  ASSERT_EQ(exported.status, 200);
  std::string md = exported.raw;
  ASSERT_EQ(md.rfind("# 往返\n\n", 0), 0u) << md.substr(0, 40);
  // Keeps everything from the title line's newline onward, so the next step can still match "\n##
  // " at the first chapter.
  md = md.substr(md.find('\n'));
  // The export writes chapters as "## " headings; apart from that and blanks it is the input.
  for (std::size_t at; (at = md.find("\n## ")) != std::string::npos;) md.replace(at, 4, "\n");
  EXPECT_EQ(withoutBlanks(md), withoutBlanks(text));
}

// Text before the first recognised heading ("Chapter 1") becomes a chapter of its own. That
// chapter's title is chosen by the request's X-Language.
TEST(ImportExport, TextBeforeTheFirstHeadingIsNamedInTheUsersLanguage) {
  TestService svc;
  for (auto [lang, name] : {std::pair{"zh", "开篇"}, std::pair{"en", "Opening"}}) {
    auto r = svc.call("documents.importText",
                      {{"title", "T"}, {"templateId", "novel"}, {"content", "Before.\n\nChapter 1\nAfter."}},
                      {{"X-Language", lang}});
    ASSERT_TRUE(r.ok()) << r.raw;
    auto chapters = svc.call("chapters.list", {{"docId", r.data()["id"]}}).data();
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0]["title"], name);
  }
}

}  // namespace
}  // namespace quillora
