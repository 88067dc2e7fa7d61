// Reading Word manuscripts: the reader's rules on small documents, files made by LibreOffice,
// our own export read back, and damaged or hostile files refused with a reason.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "support/test_service.h"
#include "text/docx_export.h"
#include "text/docx_import.h"
#include "text/docx_reader.h"
#include "text/xml_stream.h"
#include "text/zip_reader.h"
#include "text/zip_writer.h"

namespace quillora {
namespace {

using test::json;
using test::TestService;

// The transitional WordprocessingML namespace declaration, spliced into the root element of every
// part these helpers build; the strict-vocabulary test passes its own declaration in its place.
constexpr const char* kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
// Text bytes first, paragraph count second (see how the limit tests override one field each). At
// 1,048,576 of each, no case in the style and text tests comes near a limit.
constexpr DocxLimits kPlenty{1u << 20, 1u << 20};

// Reads a whole fixture as bytes. A missing file fails the test but still returns an empty string,
// which the reader then refuses as not a zip.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QUILLORA_FIXTURES_DIR) + "/docx/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A package with the given body (the inside of w:body) and styles (the inside of w:styles).
std::string docx(const std::string& body, const std::string& styles = "", const std::string& ns = kW) {
  // The smallest package the reader accepts here: content types, a root relationship naming
  // word/document.xml as the main part, the body, and a styles part only when styles are given. No
  // part-level relationship file is written, so the style cases depend on the reader finding
  // word/styles.xml at its usual place.
  ZipWriter zip;
  zip.add("[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  zip.add("_rels/.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"word/document.xml\"/></Relationships>");
  // The body is spliced in raw, so a case can hand in broken or unusual markup and the reader sees
  // exactly that.
  zip.add("word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + ns + "><w:body>" + body +
                                   "</w:body></w:document>");
  // Without styles the package has no styles part at all, so style ids in the body can be matched
  // only by the ids themselves.
  if (!styles.empty()) zip.add("word/styles.xml", "<w:styles " + ns + ">" + styles + "</w:styles>");
  return zip.finish();
}

// One paragraph holding one run. The text is not escaped, so callers write entities such as &lt;
// themselves. xml:space="preserve" keeps leading and trailing spaces in the run.
std::string para(const std::string& text, const std::string& style = "") {
  std::string p = "<w:p>";
  if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
  return p + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// A paragraph style; `extra` carries a basedOn link or a pPr with an outline level.
std::string style(const std::string& id, const std::string& name, const std::string& extra = "") {
  return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"" + name + "\"/>" + extra + "</w:style>";
}

// "1:text" for a heading of level 1, "T:text" for a title paragraph, "text" for body text.
std::vector<std::string> shape(const DocxText& d) {
  // A title paragraph is marked before any heading level is checked. Level 0 means body text, so a
  // level-2 heading "B" becomes "2:B" and body text "c" stays "c".
  std::vector<std::string> out;
  for (const auto& p : d.paragraphs)
    out.push_back(p.title ? "T:" + p.text : p.headingLevel ? std::to_string(p.headingLevel) + ":" + p.text : p.text);
  return out;
}

TEST(DocxReader, FindsHeadingsByStyleNameOutlineLevelAndStyleInheritance) {
  // One style table shared by every case. Outline levels are zero-based (0 is level 1, 1 is level
  // 2). Heading3 inherits from Heading1 but is expected as body text. Loop1 and Loop2 name each
  // other as parents, so the reader must stop following the chain rather than loop.
  const std::string styles =
      style("Heading1", "heading 1", "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr>") +
      style("Heading2", "heading 2", "<w:basedOn w:val=\"Heading1\"/><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr>") +
      style("Heading3", "heading 3", "<w:basedOn w:val=\"Heading1\"/>") +
      style("a1", "标题 1") + style("a2", "标题 2") +  // WPS names its headings in Chinese
      style("Chap", "Chapter Head", "<w:basedOn w:val=\"Heading1\"/>") +
      style("Outline", "My Outline", "<w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr>") +
      style("Deep", "Deep Outline", "<w:pPr><w:outlineLvl w:val=\"4\"/></w:pPr>") +
      style("Title", "Title") + style("Loop1", "x", "<w:basedOn w:val=\"Loop2\"/>") +
      style("Loop2", "y", "<w:basedOn w:val=\"Loop1\"/>");
  // Each case: a label for failure output, the body markup, and the expected shape() strings.
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> expected;
  } cases[] = {
      {"Heading 1 and 2 by name", para("A", "Heading1") + para("B", "Heading2") + para("c"), {"1:A", "2:B", "c"}},
      {"a lower heading is a section, even when based on Heading 1", para("C", "Heading3"), {"C"}},
      {"Chinese style names", para("第一章", "a1") + para("一节", "a2"), {"1:第一章", "2:一节"}},
      {"a custom style based on Heading 1", para("X", "Chap"), {"1:X"}},
      {"outline level of the style", para("O", "Outline") + para("D", "Deep"), {"2:O", "D"}},
      {"outline level set on the paragraph",
       "<w:p><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:r><w:t>P</w:t></w:r></w:p>"
       "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:outlineLvl w:val=\"9\"/></w:pPr><w:r><w:t>Q</w:t></w:r></w:p>",
       {"1:P", "Q"}},
      {"a style id the styles part does not define", para("H", "heading2") + para("U", "Unknown"), {"2:H", "U"}},
      {"the document's title", para("书名", "Title") + para("正文"), {"T:书名", "正文"}},
      {"styles based on each other in a loop", para("L", "Loop1"), {"L"}},
  };
  // Every case is read through the full package path with the shared styles.
  for (const auto& c : cases) EXPECT_EQ(shape(readDocx(docx(c.body, styles), kPlenty)), c.expected) << c.name;
}

TEST(DocxReader, KeepsTheTextAsItNowReadsAndLeavesOutWhatWasRemovedOrSetAside) {
  // Declares the markup-compatibility prefix on the paragraph itself, so the AlternateContent case
  // parses as well-formed.
  const std::string mc = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> expected;
  } cases[] = {
      {"runs, tabs and line breaks; a page break adds nothing",
       "<w:p><w:r><w:t>一</w:t><w:tab/><w:t>二</w:t><w:br/><w:t>三</w:t><w:br w:type=\"page\"/></w:r>"
       "<w:r><w:t xml:space=\"preserve\"> 四 </w:t><w:cr/><w:noBreakHyphen/></w:r></w:p>",
       {"一\t二\n三 四 \n-"}},
      {"tab stops in the paragraph's settings are not text",
       "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>x</w:t></w:r></w:p>", {"x"}},
      {"tracked insertion kept, deletion left out",
       "<w:p><w:r><w:t>留</w:t></w:r><w:del w:id=\"1\"><w:r><w:delText>删</w:delText></w:r></w:del>"
       "<w:ins w:id=\"2\"><w:r><w:t>增</w:t></w:r></w:ins></w:p>",
       {"留增"}},
      {"moved text counted once, where it now is",
       "<w:p><w:moveFrom w:id=\"3\"><w:r><w:t>旧处</w:t></w:r></w:moveFrom><w:r><w:t>甲</w:t></w:r></w:p>"
       "<w:p><w:moveTo w:id=\"4\"><w:r><w:t>旧处</w:t></w:r></w:moveTo></w:p>",
       {"甲", "旧处"}},
      {"a deleted paragraph mark joins the paragraph to the next",
       "<w:p><w:pPr><w:rPr><w:del w:id=\"5\"/></w:rPr></w:pPr><w:r><w:t>前半</w:t></w:r></w:p>" + para("后半"),
       {"前半后半"}},
      {"the style before a tracked formatting change is not read",
       "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:pPrChange w:id=\"6\"><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>"
       "</w:pPrChange></w:pPr><w:r><w:t>正文</w:t></w:r></w:p>",
       {"正文"}},
      {"footnote and comment marks carry no text; field codes are not text",
       "<w:p><w:r><w:t>句</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:commentRangeStart w:id=\"0\"/>"
       "<w:r><w:t>子</w:t></w:r><w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       {"句子3"}},
      {"a text box and its fallback copy stay out",
       "<w:p " + mc + "><w:r><w:t>主</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>"
       "<w:txbxContent><w:p><w:r><w:t>框</w:t></w:r></w:p></w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict>"
       "<w:r><w:t>框</w:t></w:r></w:pict></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t>文</w:t></w:r></w:p>",
       {"主文"}},
      {"table cells in reading order",
       "<w:tbl><w:tr><w:tc>" + para("甲") + "</w:tc><w:tc>" + para("乙") + "</w:tc></w:tr></w:tbl>" + para("丙"),
       {"甲", "乙", "丙"}},
      {"markup characters and empty paragraphs", para("a &lt; b &amp; c") + "<w:p/>" + para("d"), {"a < b & c", "", "d"}},
  };
  // No styles part here: only the text rules are exercised.
  for (const auto& c : cases) EXPECT_EQ(shape(readDocx(docx(c.body), kPlenty)), c.expected) << c.name;
}

TEST(DocxReader, ReadsTheStrictVocabularyAndAMainPartNamedByTheRelationships) {
  // The strict namespace is used for the document and would be used for styles. With no styles
  // part, "Heading1" is recognised from the style id alone, as 1:S shows.
  std::string strict = "xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"";
  EXPECT_EQ(shape(readDocx(docx(para("S", "Heading1") + para("t"), "", strict), kPlenty)),
            (std::vector<std::string>{"1:S", "t"}));

  // A package with no content-types part. The main part is named by an absolute target, and its
  // styles by a part-relative target: "../shared/st.xml" from doc/main.xml resolves to
  // shared/st.xml. The other relationship is listed first and must be passed over.
  ZipWriter zip;
  zip.add("_rels/.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"a\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
          "Target=\"docProps/app.xml\"/><Relationship Id=\"b\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"/doc/main.xml\"/>"
          "</Relationships>");
  zip.add("doc/_rels/main.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"s\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"../shared/st.xml\"/>"
          "</Relationships>");
  // Style id "C" means nothing on its own; "1:章" comes out only if the styles part was found
  // through main.xml's relationships and its name "heading 1" was read.
  zip.add("doc/main.xml", std::string("<w:document ") + kW + "><w:body>" + para("章", "C") + "</w:body></w:document>");
  zip.add("shared/st.xml", std::string("<w:styles ") + kW + ">" + style("C", "heading 1") + "</w:styles>");
  EXPECT_EQ(shape(readDocx(zip.finish(), kPlenty)), (std::vector<std::string>{"1:章"}));
}

TEST(DocxReader, RefusesWhatIsNotAWholeWordDocumentWithTheReason) {
  // The 3000-letter paragraph makes the compressed body long enough that bytes 60 and 61 past the
  // first occurrence of the part name (its local header) land in the data and not beyond it.
  const std::string good = docx(para("第一章", "Heading1") + para(std::string(3000, 'x')));
  std::string flipped = good;
  // Damage the compressed body: the inflated bytes no longer match the archive's checksum.
  std::size_t body = flipped.find("word/document.xml");
  flipped[body + 60] ^= 0x55;
  flipped[body + 61] ^= 0x55;
  // Relationships and styles but no document part: a valid zip that is refused as having no
  // document, not as damaged.
  ZipWriter noBody;
  noBody.add("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
  noBody.add("word/styles.xml", "<w:styles/>");
  // Each case: a label, the bytes, and the DocxError kind the refusal must carry.
  struct Case {
    const char* name;
    std::string bytes;
    DocxError::Kind kind;
  } cases[] = {
      {"an empty file", "", DocxError::NotAZip},
      {"plain text", "第一章 这不是压缩包", DocxError::NotAZip},
      {"an old .doc (compound file)", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),
       DocxError::NotAZip},
      {"a zip cut short", good.substr(0, good.size() / 2), DocxError::NotAZip},
      {"a zip whose body is damaged", flipped, DocxError::Damaged},
      {"a zip without a body", noBody.finish(), DocxError::NoDocument},
      {"a body that is not well-formed", docx("<w:p><w:r><w:t>未闭合</w:r></w:p>"), DocxError::BadXml},
      {"a document type with an entity bomb",
       [] {
         // The entities expand to only 80 letters (8 × 10), so the BadXml refusal comes from the
         // document-type declaration itself, not from the size of the expansion.
         ZipWriter z;
         z.add("word/document.xml",
               "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
               "<w:document " + std::string(kW) + "><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>");
         return z.finish();
       }(),
       DocxError::BadXml},
  };
  // A case that reads without throwing is a failure. An exception of any other type escapes the
  // loop and fails the test.
  for (const auto& c : cases) {
    try {
      readDocx(c.bytes, kPlenty);
      ADD_FAILURE() << c.name << ": read";
    } catch (const DocxError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.name << ": " << e.what();
    }
  }
  try {
    readDocx(docx("<w:p><w:r><w:t>a</w:t></w:r></w:p>\n<w:p><w:r><w:t>b</w:r></w:p>"), kPlenty);
    ADD_FAILURE() << "read";
  } catch (const DocxError& e) {
    EXPECT_EQ(e.part, "word/document.xml");
    EXPECT_EQ(e.line, 2u);
  }
}

TEST(DocxReader, StopsAtTheTextLimitAndAtPartsThatInflateTooFar) {
  // Two paragraphs of 5000 letters each: 10,000 bytes of text.
  std::string big = docx(para(std::string(5000, 'a')) + para(std::string(5000, 'b')));
  // The limit has to be above the 10,000 letters: 10,001 reads both paragraphs, and the 10,000
  // below is refused as TooLarge.
  EXPECT_EQ(readDocx(big, {10001, kPlenty.paragraphs}).paragraphs.size(), 2u);
  try {
    readDocx(big, {10000, kPlenty.paragraphs});
    ADD_FAILURE() << "read";
  } catch (const DocxError& e) {
    EXPECT_EQ(e.kind, DocxError::TooLarge);
  }
  // A megabyte of zeros packs into about a kilobyte; the reader stops at its limit, not at
  // the size the archive claims.
  ZipWriter zip;
  // One mebibyte of a single byte value compresses well under the 8000 bytes checked next.
  zip.add("bomb", std::string(1u << 20, '\0'));
  std::string bytes = zip.finish();
  EXPECT_LT(bytes.size(), 8000u);
  // The cap of 100,000 must throw ZipReadError while the callback has been handed no more than the
  // cap.
  ZipReader reader(bytes);
  std::size_t seen = 0;
  EXPECT_THROW(reader.read("bomb", 100000,
                           [&](std::string_view piece) {
                             seen += piece.size();
                             return true;
                           }),
               ZipReadError);
  EXPECT_LE(seen, 100000u);
  // A reader that has refused what it saw stops the inflating there.
  int pieces = 0;
  // The cap of 2 MiB is above the data, so only the callback's false on its second piece can stop
  // the read, and that stop returns without throwing.
  reader.read("bomb", 2u << 20, [&](std::string_view) { return ++pieces < 2; });
  EXPECT_EQ(pieces, 2);
}

// Elements nested more than a few hundred deep, in any part, and more paragraphs than the
// limit (empty ones too) are refused at once: the parser keeps every open element and the
// reader every paragraph, so a small file of either took gigabytes.
TEST(DocxReader, RefusesDeepNestingAndTooManyParagraphs) {
  // Wraps one paragraph in `levels` content controls, so the deepest element sits levels + 5 deep.
  auto nested = [](std::size_t levels) {
    std::string s;
    for (std::size_t i = 0; i < levels; ++i) s += "<w:sdt>";
    s += "<w:p><w:r><w:t>深处</w:t></w:r></w:p>";
    for (std::size_t i = 0; i < levels; ++i) s += "</w:sdt>";
    return s;
  };
  // Empty self-closed paragraphs, which still count against the paragraph limit.
  auto paragraphs = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "<w:p/>";
    return s;
  };
  // The body's own elements (document, body, p, r, t) take five levels.
  const std::size_t deepest = kMaxXmlDepth - 5;
  // 300 style elements opened and never closed. TooDeep must be raised as the elements open,
  // before the part ends malformed; the 100,000-level case below relies on the same order.
  std::string deepStyles;
  for (int i = 0; i < 300; ++i) deepStyles += "<w:style>";
  // `refused` empty means the read must succeed and its last paragraph must hold `lastText`, which
  // shows the innermost text really was read.
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<DocxError::Kind> refused;
    const char* lastText = "";
  };
  // 99 empty paragraphs plus one with text make exactly 100, the limit passed below; 100 empty
  // plus one make 101 and are refused.
  const Case cases[] = {
      {"nested to the limit", docx(nested(deepest)), std::nullopt, "深处"},
      {"one level more", docx(nested(deepest + 1)), DocxError::TooDeep},
      {"opened and never closed", docx(nested(100000)), DocxError::TooDeep},
      {"deep in the styles", docx(para("a"), deepStyles), DocxError::TooDeep},
      {"paragraphs up to the limit", docx(paragraphs(99) + para("a")), std::nullopt, "a"},
      {"one paragraph more", docx(paragraphs(100) + para("a")), DocxError::TooManyParagraphs},
  };
  // All cases run with a paragraph limit of 100. An unexpected refusal hits ASSERT_TRUE, which
  // ends the whole test, not just that case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DocxText doc = readDocx(c.bytes, {kPlenty.textBytes, 100});
      EXPECT_FALSE(c.refused);
      EXPECT_EQ(doc.paragraphs.back().text, c.lastText);
    } catch (const DocxError& e) {
      ASSERT_TRUE(c.refused) << e.what();
      EXPECT_EQ(e.kind, *c.refused) << e.what();
    }
  }
}

std::vector<std::string> titles(const ImportedText& t) {
  std::vector<std::string> out;
  for (const auto& c : t.chapters) out.push_back(c.title);
  return out;
}

// Joins paragraphs with newlines, with none at the end, so an empty chapter gives "".
std::string chapterText(const ImportedChapter& c) {
  std::string out;
  for (const auto& p : c.paragraphs) out += (out.empty() ? "" : "\n") + p;
  return out;
}

// Text before the first heading becomes a chapter under the default title, while the Title
// paragraph is not kept as text. A Heading2 with nothing after it still makes a chapter, whose
// paragraphs are empty.
TEST(DocxImport, ChaptersFromHeadingStylesElseFromTheTextsOwnHeadings) {
  // With heading styles, only they make chapters: a line that reads like a heading stays text.
  auto styled = splitDocx(readDocx(docx(para("书名", "Title") + para("前言。") + para("第一章 雪", "Heading1") +
                                             para("第二章 并非标题的一行") + para("雪落了。") + para("尾声", "Heading2")),
                                        kPlenty));
  EXPECT_EQ(titles(styled), (std::vector<std::string>{"开篇", "第一章 雪", "尾声"}));
  EXPECT_EQ(chapterText(styled.chapters[0]), "前言。");
  EXPECT_EQ(chapterText(styled.chapters[1]), "第二章 并非标题的一行\n雪落了。");
  EXPECT_TRUE(styled.chapters[2].paragraphs.empty());

  // Without them, the text's own headings, as for a .txt.
  auto plain = splitDocx(readDocx(docx(para("第一章 雪") + para("雪落了。") + para("第二章 晴") + para("天晴了。")), kPlenty),
                         ImportTitles{"Opening", "Text"});
  EXPECT_EQ(titles(plain), (std::vector<std::string>{"第一章 雪", "第二章 晴"}));
  EXPECT_EQ(chapterText(plain.chapters[1]), "天晴了。");

  // A heading style on a whole passage is a slip: it stays text.
  auto slip = splitDocx(readDocx(docx(para(std::string(600, 'h'), "Heading1") + para("x")), kPlenty));
  EXPECT_EQ(titles(slip), (std::vector<std::string>{"正文"}));
}

TEST(DocxImport, ADocumentMadeByLibreOfficeFromHtmlKeepsItsChaptersAndText) {
  DocxText doc = readDocx(fixture("manuscript.docx"), kPlenty);
  auto text = splitDocx(doc);
  // "附记" does not open a chapter; the last chapter's text shows it staying as an ordinary line.
  EXPECT_EQ(titles(text), (std::vector<std::string>{"开篇", "第一章 雾起", "一、码头", "第二章 来信"}));
  EXPECT_EQ(chapterText(text.chapters[0]), "写在前面：这是第三稿。");
  EXPECT_EQ(chapterText(text.chapters[1]),
            "清晨的港口笼罩在浓雾里，林舟把船缆系好，抬头望向灯塔。\n“今天不会有船来了。”妹妹说。他没有回答，只是把手里的信又折了一遍。");
  EXPECT_EQ(chapterText(text.chapters[2]), "码头上只有几只海鸥。第十章的事，他还没想好。");
  EXPECT_EQ(chapterText(text.chapters[3]),
            "信是从北方寄来的，邮戳已经模糊。\nHe read it twice: “Come before the winter.”\n附记\n三级标题不是章节，只是正文里的小节。");
}

TEST(DocxImport, RevisionsFootnotesAndCommentsFromLibreOfficeStayOut) {
  auto text = splitDocx(readDocx(fixture("revisions.docx"), kPlenty));
  EXPECT_EQ(titles(text), (std::vector<std::string>{"第一章 修订", "第二章 结尾"}));
  EXPECT_EQ(chapterText(text.chapters[0]), "保留的开头。新加的句子和插入的话。\n正文里有脚注和批注的段落。");
  EXPECT_EQ(chapterText(text.chapters[1]), "最后一段。");
}

TEST(DocxImport, OurOwnExportReadsBackWithTheSameChaptersAndText) {
  ExportArticle a;
  a.title = "往返";
  std::string longChapter;
  // Sixty indented lines make a chapter long enough to be cut into several paragraphs on import.
  for (int i = 0; i < 60; ++i) longChapter += "　　“你来了。”他说，把灯放在桌上，窗外的雪还在下。\n";
  // The second title carries the characters XML escapes, and the third chapter has no text at all;
  // both must come back unchanged.
  a.chapters = {{"第一章 雪夜", {longChapter, "第二段：\n两行。"}},
                {"Chapter 2 <Rain> & \"Wind\"", {"The kettle sang.\n\nNobody came."}},
                {"第三章 空", {}}};
  // Exported with default labels and Chinese, then read by the same reader as any other file; its
  // first paragraph is the article title.
  DocxText doc = readDocx(exportDocx(a, ExportLabels{}, "zh"), kPlenty);
  ASSERT_FALSE(doc.paragraphs.empty());
  EXPECT_TRUE(doc.paragraphs[0].title);
  auto back = splitDocx(doc);
  ASSERT_EQ(titles(back), (std::vector<std::string>{"第一章 雪夜", "Chapter 2 <Rain> & \"Wind\"", "第三章 空"}));
  // Both sides go through textLines because blank lines, such as the one inside "The kettle
  // sang.", are not written as paragraphs.
  for (std::size_t i = 0; i < a.chapters.size(); ++i) {
    std::string original;
    for (const auto& p : a.chapters[i].paragraphs) original += p + "\n";
    // The export writes each non-blank line as a Word paragraph; the lines come back as written.
    EXPECT_EQ(textLines(chapterText(back.chapters[i])), textLines(original)) << i;
  }
  EXPECT_GT(back.chapters[0].paragraphs.size(), 1u);  // cut again near 1000 characters
}

// ---- the service actions ------------------------------------------------------------------

std::string base64(const std::string& bytes) {
  // The standard base64 alphabet, padded with '='.
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Each full group of three bytes becomes four characters, 6 bits at a time from a 24-bit value.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += {a[v >> 18], a[v >> 12 & 63], a[v >> 6 & 63], a[v & 63]};
  }
  // One byte left: two characters then "==". Two bytes left: three characters then "=". For "ab",
  // v is 0x616200, which gives "YWI=".
  if (i + 1 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    out += {a[v >> 18], a[v >> 12 & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += {a[v >> 18], a[v >> 12 & 63], a[v >> 6 & 63], '='};
  }
  return out;
}

// What the service stored: each chapter's title and the written characters of its text.
json stored(TestService& svc, const std::string& docId) {
  // Per chapter: its title, and a count of the characters in the first listed version of each
  // paragraph.
  json out = json::array();
  const json chapters = svc.call("chapters.list", {{"docId", docId}}).data();
  for (const auto& ch : chapters) {
    std::size_t chars = 0;
    const json paragraphs = svc.call("paragraphs.list", {{"docId", docId}, {"chapterId", ch["id"]}}).data();
    for (const auto& p : paragraphs) {
      auto versions = svc.call("paragraphDrafts.list", {{"docId", docId}, {"chapterId", ch["id"]}, {"paragraphId", p["id"]}});
      std::string content = versions.data()[0]["content"];
      for (std::size_t i = 0; i < content.size();) {
        std::size_t start = i;
        unsigned char c = content[i];
        // The lead byte gives the UTF-8 sequence length: under 0x80 is 1 byte, under 0xE0 is 2,
        // under 0xF0 is 3, otherwise 4.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string ch1 = content.substr(start, i - start);
        // Spaces, newlines, tabs and the three-byte space sequence are not counted. A four-byte
        // character counts as 2. So "终 了。" gives 3, the figure expected for 第二章 落.
        if (ch1 != " " && ch1 != "\n" && ch1 != "\t" && ch1 != "\xE3\x80\x80") chars += i - start == 4 ? 2 : 1;
      }
    }
    out.push_back({{"title", ch["title"]}, {"chars", chars}});
  }
  return out;
}

TEST(ImportPreview, ShowsTheChaptersTheImportThenStores) {
  TestService svc;
  // The three chapters hold 2, 1500 and 3 counted characters, 1505 in all; the indent before 夜 is
  // not counted.
  std::string text = "楔子\n　　夜。\n\n第一章 起\n" + std::string(1500, 'a') + "\n第二章 落\n终 了。\n";
  std::string docxBytes = fixture("manuscript.docx");
  struct Case {
    const char* name;
    json source;
    json chapters;
    std::size_t chars;
  } cases[] = {
      {"a text", {{"content", text}},
       json::array({{{"title", "楔子"}, {"chars", 2}}, {{"title", "第一章 起"}, {"chars", 1500}}, {{"title", "第二章 落"}, {"chars", 3}}}),
       1505},
      {"a Word document", {{"docx", base64(docxBytes)}},
       json::array({{{"title", "开篇"}, {"chars", 11}}, {{"title", "第一章 雾起"}, {"chars", 61}},
                    {{"title", "一、码头"}, {"chars", 22}}, {{"title", "第二章 来信"}, {"chars", 72}}}),
       166},
  };
  // Each case previews, then imports the same source with a title and template, then checks the
  // stored chapters against the preview's figures.
  for (const auto& c : cases) {
    auto preview = svc.call("documents.previewImport", c.source);
    ASSERT_TRUE(preview.ok()) << c.name << preview.raw;
    EXPECT_EQ(preview.data()["chapters"], c.chapters) << c.name;
    EXPECT_EQ(preview.data()["chars"], c.chars) << c.name;
    // `&c == cases` picks out the first case. Before its import no article exists; before the
    // second, only the one the first case imported.
    EXPECT_EQ(svc.call("documents.list").data().size(), &c == cases ? 0u : 1u) << "the preview stored nothing";
    json params = c.source;
    params["title"] = "导入";
    params["templateId"] = "novel";
    auto imported = svc.call("documents.importText", params);
    ASSERT_TRUE(imported.ok()) << c.name << imported.raw;
    EXPECT_EQ(stored(svc, imported.data()["id"]), c.chapters) << c.name;
  }
  // The preview's first lines start with the fixture's text before its first heading.
  auto docxPreview = svc.call("documents.previewImport", {{"docx", base64(docxBytes)}});
  EXPECT_EQ(docxPreview.data()["firstLines"][0], "写在前面：这是第三稿。");
}

TEST(ImportPreview, RefusesWithAMessageTheWriterCanActOn) {
  TestService svc;
  std::string damaged = fixture("manuscript.docx");
  damaged.resize(damaged.size() / 2);
  // One character over the 2,000,000 limit named in the expected message.
  std::string overLimit(2000001, 'a');
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  std::string emptyParagraphs;
  // `i <= 500000` makes 500,001 empty paragraphs, one more than the limit the message names.
  for (int i = 0; i <= 500000; ++i) emptyParagraphs += "<w:p/>";
  struct Case {
    const char* name;
    json params;
    std::string code, zh, en;
  } cases[] = {
      {"a damaged zip", {{"docx", base64(damaged)}}, "BAD_DOCX", "不是 zip 压缩包，或已损坏", "not a zip archive, or it is damaged"},
      {"an XML error", {{"docx", base64(docx("<w:p>"))}}, "BAD_DOCX", "word/document.xml 第 1 行有误", "on line 1"},
      {"a document without text", {{"docx", base64(docx("<w:p/><w:p><w:r><w:t> </w:t></w:r></w:p>"))}}, "BAD_PARAM",
       "Word 文档里没有文字", "holds no text"},
      {"not base64", {{"docx", "UEsD*"}}, "BAD_PARAM", "base64", "base64"},
      {"both sources", {{"docx", base64(docx(para("a")))}, {"content", "a"}}, "BAD_PARAM", "content", "not both"},
      {"neither source", json::object(), "BAD_PARAM", "content", "content"},
      {"a text over the limit, with its length", {{"content", overLimit}}, "TOO_LONG", "有 2,000,001 字，超过上限 200 万字",
       "has 2,000,001 characters"},
      {"a Word file over the size limit", {{"docx", std::string((10u << 20) / 3 * 4 + 8, 'A')}}, "TOO_LONG", "上限 10.0 MB",
       "the limit is 10.0 MB"},
      // A few kilobytes of either, zipped, took gigabytes while read.
      {"elements nested hundreds deep", {{"docx", base64(docx(para("开头") + deep))}}, "BAD_DOCX", "嵌套超过 256 层",
       "nested more than 256 levels deep"},
      {"more paragraphs than any novel", {{"docx", base64(docx(para("开头") + emptyParagraphs))}}, "TOO_LONG",
       "超过 500,000 个段落", "more than 500,000 paragraphs"},
  };
  // Every refusal is checked in both languages and from both actions, and the message is matched
  // as a substring. The title is added so a refusal comes from the source, not from a missing
  // title.
  for (const auto& c : cases) {
    for (const char* lang : {"zh", "en"}) {
      for (const char* action : {"documents.previewImport", "documents.importText"}) {
        json params = c.params;
        params["title"] = "T";
        auto r = svc.call(action, params, {{"X-Language", lang}});
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.body.value("errCode", ""), c.code) << c.name << " " << action;
        EXPECT_NE(r.error().find(std::string(lang) == "zh" ? c.zh : c.en), std::string::npos) << c.name << ": " << r.error();
      }
    }
  }
  // None of the refused imports left an article behind.
  EXPECT_TRUE(svc.call("documents.list").data().empty());
}

}  // namespace
}  // namespace quillora
