#include <gtest/gtest.h>

#include "text/import_splitter.h"
#include "text/utf8.h"

namespace quillora {
namespace {

std::size_t chars(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += utf8::seqLen(static_cast<unsigned char>(s[i]))) ++n;
  return n;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ImportHeadings, RecognisesChineseEnglishAndMarkdownHeadings) {
  struct Case {
    const char* line;
    const char* title;  // "" = not a heading
  } cases[] = {
      {"第一章 风起", "第一章 风起"},
      {"  第十二章：归来  ", "第十二章：归来"},
      {"第3回", "第3回"},
      {"第一百二十三节 夜", "第一百二十三节 夜"},
      {"第二卷", "第二卷"},
      {"第一次见面，她就笑了。", ""},  // 次 is not a chapter word
      {"第一章节奏很慢", ""},           // the heading word must end the number part
      {"Chapter 1", "Chapter 1"},
      {"CHAPTER IV: The Storm", "CHAPTER IV: The Storm"},
      {"Chapter Twenty-One", "Chapter Twenty-One"},
      {"Chapters are long.", ""},
      {"Chapter and verse", ""},
      {"# 序幕", "序幕"},
      {"### Part Two ###", "Part Two"},
      {"#hashtag", ""},
      {"####### seven", ""},
      {"这一行是正文，不是标题。", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(headingTitle(c.line), c.title) << c.line;
}

TEST(ImportSplit, ChaptersFollowHeadingsAndTextBeforeTheFirstIsItsOwnChapter) {
  auto r = splitImportText("楔子的文字。\r\n\r\n第一章 风起\r\n甲。\r\n第二章 云涌\n乙。\n丙。\n");
  ASSERT_EQ(r.chapters.size(), 3u);
  EXPECT_EQ(r.chapters[0].title, "开篇");
  EXPECT_EQ(r.chapters[0].paragraphs, std::vector<std::string>{"楔子的文字。"});
  EXPECT_EQ(r.chapters[1].title, "第一章 风起");
  EXPECT_EQ(r.chapters[1].paragraphs, std::vector<std::string>{"甲。"});
  EXPECT_EQ(r.chapters[2].title, "第二章 云涌");
  EXPECT_EQ(r.chapters[2].paragraphs, std::vector<std::string>{"乙。\n丙。"});
}

TEST(ImportSplit, NoHeadingGivesOneChapterAndBlankTextGivesNone) {
  auto one = splitImportText("只是一段话。\n\n又一段。", {"Opening", "Text"});
  ASSERT_EQ(one.chapters.size(), 1u);
  EXPECT_EQ(one.chapters[0].title, "Text");
  EXPECT_EQ(one.chapters[0].paragraphs, std::vector<std::string>{"只是一段话。\n\n又一段。"});

  EXPECT_TRUE(splitImportText(" \n\t\n\xE3\x80\x80\n").chapters.empty());
  EXPECT_TRUE(splitImportText("").chapters.empty());
}

TEST(ImportSplit, PacksLinesIntoParagraphsOfAboutAThousandCharacters) {
  // Ten lines of 300 characters: three lines fit in 1000, a fourth would not.
  std::string line = repeat("字", 299) + "。";
  std::string text;
  for (int i = 0; i < 10; ++i) text += "\xE3\x80\x80\xE3\x80\x80" + line + "\n";  // indented lines
  auto r = splitImportText(text);
  ASSERT_EQ(r.chapters.size(), 1u);
  const auto& ps = r.chapters[0].paragraphs;
  ASSERT_EQ(ps.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(chars(ps[i]), 3 * 302 + 2u);  // 3 lines + 2 line breaks
  EXPECT_EQ(chars(ps[3]), 302u);
  EXPECT_EQ(ps[0].rfind("\xE3\x80\x80\xE3\x80\x80", 0), 0u) << "indentation is kept";
}

TEST(ImportSplit, LongLinesAreCutAtSentencesThenOnCharacterBoundaries) {
  struct Case {
    std::string name;
    std::string line;
  } cases[] = {
      {"sentences", repeat(repeat("好", 149) + "。", 20)},           // 3000 chars in sentences of 150
      {"quoted", repeat("“" + repeat("说", 147) + "！”", 20)},       // closing quotes stay with the sentence
      {"no punctuation", repeat("字", 2500)},                        // must be cut hard
      {"astral characters", repeat("\xF0\x9F\x98\x80", 2100)},        // 4-byte characters
  };
  for (const auto& c : cases) {
    auto r = splitImportText(c.line);
    ASSERT_EQ(r.chapters.size(), 1u) << c.name;
    std::string joined;
    for (const auto& p : r.chapters[0].paragraphs) {
      EXPECT_LE(chars(p), kImportParagraphChars) << c.name;
      EXPECT_GE(chars(p), 100u) << c.name;
      EXPECT_TRUE(utf8::isValid(p)) << c.name << ": cut inside a character";
      joined += p;
    }
    EXPECT_EQ(joined, c.line) << c.name << ": text lost or changed";
    if (c.name == "quoted")
      for (const auto& p : r.chapters[0].paragraphs) EXPECT_EQ(p.rfind("“", 0), 0u) << "a paragraph starts mid-quote";
  }
}

}  // namespace
}  // namespace quillora
