/*
 * Tests the export path: xmlText escaping and filtering, textLanguage detection, and the DOCX and
 * EPUB builders. The builders are checked by unzipping their output with libzip and searching the
 * XML parts for expected fragments. sample() supplies one article that the DOCX, EPUB and
 * epubcheck tests share: its title holds markup characters, and it has an attachment of only
 * blanks, an untitled chapter and a control character. The service test posts documents.export for
 * each format and checks the content type and the percent-encoded file name. The last test
 * validates the EPUB with epubcheck when a command for it is found, and skips otherwise.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "support/test_service.h"
#include "text/docx_export.h"
#include "text/epub_export.h"
#include "text/text_language.h"
#include "text/xml_text.h"

namespace quillora {
namespace {

using test::json;
using test::TestService;

// stored is true when the entry was kept without compression, which the EPUB test requires of its
// first entry.
struct Entry {
  std::string name;
  std::string content;
  bool stored;
};

// Every entry of a zip archive, in archive order, read back with libzip.
std::vector<Entry> unzip(const std::string& bytes) {
  // Collects libzip's reason for a failed open, which the EXPECT below prints.
  zip_error_t err;
  zip_error_init(&err);
  // A freep of 0 means libzip does not free the buffer, so bytes must outlive the archive.
  // ZIP_CHECKCONS makes the open run consistency checks, so a malformed archive fails here.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err) : nullptr;
  EXPECT_NE(za, nullptr) << zip_error_strerror(&err);
  std::vector<Entry> out;
  // A failed open yields an empty vector; callers that read entries[0] check for emptiness first.
  if (!za) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    // Sized from the uncompressed size in the stat, and zip_fread must fill it completely.
    std::string content(static_cast<std::size_t>(st.size), '\0');
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    EXPECT_EQ(zip_fread(f, content.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(f);
    out.push_back({st.name, content, st.comp_method == ZIP_CM_STORE});
  }
  zip_close(za);
  return out;
}

// A later entry with a duplicate name overwrites an earlier one, and archive order is lost, so
// order checks use the vector instead.
std::map<std::string, std::string> byName(const std::vector<Entry>& entries) {
  std::map<std::string, std::string> m;
  for (const auto& e : entries) m[e.name] = e.content;
  return m;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The title holds <, >, & and ". The second attachment is only blanks and should be left out. The
// second chapter has an empty title. The first paragraph has a line break, and the second
// paragraph holds the control byte 0x01.
ExportArticle sample() {
  ExportArticle a;
  a.title = "长夜 <一> & \"二\"";
  a.description = "一部小说";
  a.attachments = {{"大纲", "主线：复仇。\n\n支线：成长。"}, {"人物设定", "  \n"}};
  a.chapters = {{"第一章 雪", {"第一段。\n第二行。", "第二段\x01带控制符。"}}, {"", {"无题之章。"}}};
  return a;
}

// The five markup characters become entities; tab, LF and CR are kept. Other C0 controls are
// dropped while 0x7F is kept. Noncharacters, broken UTF-8 and an encoded surrogate are removed,
// and a four-byte emoji passes through.
TEST(XmlText, EscapesMarkupAndDropsWhatXmlForbids) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
      {"行\t一\n二\r", "行\t一\n二\r"},
      {std::string("x\x01\x1F\x7Fy", 5), "x\x7Fy"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF好", "好"},             // U+FFFE, U+FFFF
      {"a\xC3(b\xE4\xB8", "a(b"},                        // broken sequences
      {"\xED\xA0\x80z", "z"},                            // a lone surrogate
      {"😀", "😀"},
  };
  for (const auto& c : cases) EXPECT_EQ(xmlText(c.in), c.out) << c.in;
}

// Empty text gives en. The cases show the decision follows the share of each script, not its mere
// presence: a mostly Han text with some Latin gives zh, while one Han character in a long English
// sentence stays en. Kana gives ja and Hangul gives ko.
TEST(TextLanguage, FromTheScriptsOfTheText) {
  struct Case {
    const char* text;
    const char* lang;
  } cases[] = {
      {"", "en"},
      {"It was a dark and stormy night.", "en"},
      {"夜色沉沉，雪落无声。", "zh"},
      {"第一章 The Beginning：夜色沉沉，雪落无声，他走进了城门。", "zh"},
      {"A long English sentence with one word 雪 in it, nothing else of note here.", "en"},
      {"吾輩は猫である。名前はまだ無い。", "ja"},
      {"나는 고양이로소이다", "ko"},
  };
  for (const auto& c : cases) EXPECT_EQ(textLanguage(c.text), c.lang) << c.text;
}

TEST(DocxExport, HoldsThePartsOfAWordDocument) {
  auto entries = unzip(exportDocx(sample(), {}, "zh"));
  auto parts = byName(entries);
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
                           "word/_rels/document.xml.rels", "docProps/core.xml"})
    EXPECT_TRUE(parts.count(name)) << name;
  const std::string& doc = parts["word/document.xml"];
  EXPECT_TRUE(has(doc, "<w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t xml:space=\"preserve\">长夜 &lt;一&gt; &amp; &quot;二&quot;<"));
  EXPECT_TRUE(has(doc, "<w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t xml:space=\"preserve\">第一章 雪<"));
  // The untitled second chapter gets a heading numbered by its position, 2.
  EXPECT_TRUE(has(doc, "<w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t xml:space=\"preserve\">第 2 章<"));
  EXPECT_TRUE(has(doc, "<w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t xml:space=\"preserve\">附件：大纲<"));
  EXPECT_FALSE(has(doc, "人物设定")) << "an empty attachment is left out, as in the Markdown export";
  // Each line of a paragraph is a body paragraph of its own; control characters are gone.
  EXPECT_TRUE(has(doc, "<w:p><w:r><w:t xml:space=\"preserve\">第一段。</w:t></w:r></w:p>"
                       "<w:p><w:r><w:t xml:space=\"preserve\">第二行。</w:t></w:r></w:p>"));
  EXPECT_TRUE(has(doc, ">第二段带控制符。<"));
  // Attachments come before the chapters in the body.
  EXPECT_LT(doc.find("附件：大纲"), doc.find("第一章 雪"));
  // With language zh, the styles set an East Asian font and language.
  EXPECT_TRUE(has(parts["word/styles.xml"], "w:eastAsia=\"SimSun\""));
  EXPECT_TRUE(has(parts["word/styles.xml"], "w:eastAsia=\"zh-CN\""));
  EXPECT_TRUE(has(parts["[Content_Types].xml"], "wordprocessingml.document.main+xml"));
}

TEST(EpubExport, HoldsThePartsOfAnEpub3Book) {
  auto entries = unzip(exportEpub(sample(), {}, {"urn:quillora:document:x", "zh", "2026-12-16T08:00:00Z"}));
  ASSERT_FALSE(entries.empty());
  // The EPUB container format requires mimetype to be the first entry, stored uncompressed.
  EXPECT_EQ(entries[0].name, "mimetype");
  EXPECT_EQ(entries[0].content, "application/epub+zip");
  EXPECT_TRUE(entries[0].stored);
  auto parts = byName(entries);
  for (const char* name : {"META-INF/container.xml", "EPUB/package.opf", "EPUB/nav.xhtml", "EPUB/front.xhtml",
                           "EPUB/chapter-0001.xhtml", "EPUB/chapter-0002.xhtml"})
    EXPECT_TRUE(parts.count(name)) << name;
  // Two chapters give exactly two files, named by their one-based index padded to four digits.
  EXPECT_FALSE(parts.count("EPUB/chapter-0003.xhtml"));
  const std::string& opf = parts["EPUB/package.opf"];
  EXPECT_TRUE(has(opf, "<dc:language>zh</dc:language>"));
  EXPECT_TRUE(has(opf, "<dc:title>长夜 &lt;一&gt; &amp; &quot;二&quot;</dc:title>"));
  EXPECT_TRUE(has(opf, "properties=\"nav\""));
  const std::string& nav = parts["EPUB/nav.xhtml"];
  EXPECT_TRUE(has(nav, "<li><a href=\"chapter-0001.xhtml\">第一章 雪</a></li>"));
  EXPECT_TRUE(has(nav, "<li><a href=\"chapter-0002.xhtml\">第 2 章</a></li>"));
  // Each line of a paragraph becomes its own <p>, separated by a newline.
  EXPECT_TRUE(has(parts["EPUB/chapter-0001.xhtml"], "<p>第一段。</p>\n<p>第二行。</p>"));
  EXPECT_TRUE(has(parts["EPUB/front.xhtml"], "<h2>附件：大纲</h2>"));
  EXPECT_TRUE(has(parts["EPUB/front.xhtml"], "xml:lang=\"zh\""));
}

// The export over HTTP: format chosen by parameter, file name and type to match.
TEST(DocumentExport, FormatsOverTheService) {
  TestService svc;
  auto t = svc.makeTree("长夜");
  struct Case {
    json format;
    const char* type;
    const char* name;
  } cases[] = {
      {nullptr, "text/markdown", "filename*=UTF-8''%E9%95%BF%E5%A4%9C.md"},
      {"md", "text/markdown", "filename*=UTF-8''%E9%95%BF%E5%A4%9C.md"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "filename*=UTF-8''%E9%95%BF%E5%A4%9C.docx"},
      {"epub", "application/epub+zip", "filename*=UTF-8''%E9%95%BF%E5%A4%9C.epub"},
  };
  // 长夜 as the header carries it, percent-encoded UTF-8.
  for (const auto& c : cases) {
    json body = {{"docId", t.docId}};
    // A null format leaves the key out, so the first case checks the default, md.
    if (!c.format.is_null()) body["format"] = c.format;
    auto r = svc.post("/api/documents.export", body.dump(), "application/json");
    EXPECT_EQ(r.status, 200) << c.format;
    auto type = r.headers.find("Content-Type");
    ASSERT_NE(type, r.headers.end());
    // rfind with position 0 is a prefix test, so a charset parameter after the type is allowed.
    EXPECT_EQ(type->second.rfind(c.type, 0), 0u) << type->second;
    EXPECT_TRUE(has(r.headers.find("Content-Disposition")->second, c.name)) << r.headers.find("Content-Disposition")->second;
    // Only the zipped formats are unpacked; they must hold at least one entry.
    if (c.format == "docx" || c.format == "epub") EXPECT_FALSE(unzip(r.raw).empty());
  }
  // An unknown format with X-Language en must fail, with a message that lists the accepted
  // formats.
  auto bad = svc.post("/api/documents.export", json{{"docId", t.docId}, {"format", "pdf"}}.dump(), "application/json",
                      {{"X-Language", "en"}});
  EXPECT_FALSE(bad.ok());
  EXPECT_TRUE(has(bad.error(), "md, docx or epub")) << bad.raw;
}

// Debian's /usr/bin/epubcheck is the jar itself, which runs only where the kernel is set up
// to start jars; java -jar works everywhere.
std::string epubcheckCommand() {
  const char* jar = "/usr/share/java/epubcheck.jar";
  // Prefers java -jar when both the jar and java exist, then an epubcheck on PATH. An empty result
  // makes the test skip.
  if (std::filesystem::exists(jar) && std::system("command -v java >/dev/null 2>&1") == 0) return std::string("java -jar ") + jar;
  if (std::system("command -v epubcheck >/dev/null 2>&1") == 0) return "epubcheck";
  return "";
}

TEST(EpubExport, PassesEpubcheck) {
  const std::string epubcheck = epubcheckCommand();
  if (epubcheck.empty()) GTEST_SKIP() << "epubcheck is not installed (Debian package epubcheck); the EPUB was not validated";
  // The second case checks that a book with only front matter and no chapters is still valid.
  ExportArticle noChapters = sample();
  noChapters.chapters.clear();
  struct Case {
    const char* name;
    ExportArticle article;
  } cases[] = {{"attachments, an untitled chapter, markup and control characters", sample()},
               {"no chapters", noChapters}};
  test::TempDir dir;
  for (const auto& c : cases) {
    auto file = dir.path() / "book.epub";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << exportEpub(c.article, {}, {"urn:quillora:document:x", "zh", "2026-12-16T08:00:00Z"});
    auto log = dir.path() / "epubcheck.log";
    // Paths are single-quoted for the shell, and all output goes to a log. Both the exit code and
    // the success message are required.
    std::string cmd = epubcheck + " '" + file.string() + "' >'" + log.string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream in(log);
    std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rc, 0) << c.name << "\n" << output;
    EXPECT_TRUE(has(output, "No errors or warnings detected")) << c.name << "\n" << output;
  }
}

}  // namespace
}  // namespace quillora
