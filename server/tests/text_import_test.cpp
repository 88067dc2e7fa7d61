/*
 * Tests chapter-heading detection and the import splitter. Single lines are passed to
 * findChapterHeading and headingTitle. Whole texts are passed to splitImportText, which returns
 * chapters of paragraphs that are checked for count, titles, size limits and cut points.
 * coversInput walks the normalized input alongside the result and proves every heading title and
 * paragraph appears in order with only blanks between them, so no test can pass by dropping or
 * rewriting text. chars counts code points, because the paragraph limits are in characters, not
 * bytes.
 */
#include <gtest/gtest.h>

#include "text/chapter_headings.h"
#include "text/import_splitter.h"
#include "text/utf8.h"

namespace quillora {
namespace {

std::size_t chars(const std::string& s) {
  std::size_t n = 0;
  // Steps by the length that each lead byte announces, so the input must be valid UTF-8 or the
  // count drifts.
  for (std::size_t i = 0; i < s.size(); i += utf8::seqLen(static_cast<unsigned char>(s[i]))) ++n;
  return n;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Consumes one blank at i, either a one-byte blank or the three-byte ideographic space, and
// advances i past it. '#' counts as blank only before titles, so Markdown heading markers can be
// skipped.
bool isSpaceAt(const std::string& s, std::size_t& i, bool allowHash) {
  if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || (allowHash && s[i] == '#')) {
    ++i;
    return true;
  }
  if (s.compare(i, 3, "\xE3\x80\x80") == 0) {  // ideographic space
    i += 3;
    return true;
  }
  return false;
}

// Nothing is lost or changed: walking the input, every heading title and paragraph is found
// in order, with only blanks (and a Markdown heading's "#") between them.
::testing::AssertionResult coversInput(const std::string& rawInput, const ImportedText& r) {
  // Only a CR directly before LF is dropped; a lone CR stays as it is.
  std::string input;  // the splitter keeps line breaks as LF
  for (std::size_t i = 0; i < rawInput.size(); ++i)
    if (rawInput[i] != '\r' || i + 1 >= rawInput.size() || rawInput[i + 1] != '\n') input += rawInput[i];
  std::size_t at = 0;
  // The match is tried before each blank is skipped, so a piece that itself starts with blanks,
  // such as an indented paragraph, is not eaten. Any non-blank that does not begin the piece stops
  // the walk and fails the check.
  auto take = [&](const std::string& piece, bool isTitle) -> bool {
    while (at < input.size() && input.compare(at, piece.size(), piece) != 0 && isSpaceAt(input, at, isTitle)) {
    }
    if (input.compare(at, piece.size(), piece) != 0) return false;
    at += piece.size();
    return true;
  };
  // Chapters not made from a heading carry a generated title that is not in the input, so only
  // their paragraphs are matched.
  for (const auto& ch : r.chapters) {
    if (ch.fromHeading && !take(ch.title, true))
      return ::testing::AssertionFailure() << "title \"" << ch.title << "\" not next in the input at byte " << at;
    for (const auto& p : ch.paragraphs)
      if (!take(p, false))
        return ::testing::AssertionFailure() << "paragraph not next in the input at byte " << at << ": \""
                                             << p.substr(0, 60) << "\"";
  }
  // Trailing blanks and '#' may remain; any other leftover byte means text was lost.
  while (at < input.size() && isSpaceAt(input, at, true)) {
  }
  if (at != input.size()) return ::testing::AssertionFailure() << "text after byte " << at << " lost";
  return ::testing::AssertionSuccess();
}

// The title is the trimmed line with the Markdown '#' markers removed on both sides. English
// numbered headings share one key form, "chapter#N", whether the number is written in digits,
// words, ordinal words or Roman numerals. A case with an empty key leaves the key unchecked.
TEST(ImportHeadings, FindsCommonChineseAndEnglishHeadings) {
  struct Case {
    const char* line;
    const char* title;  // "" = not a heading
    const char* key = "";
  } cases[] = {
      {"第一章", "第一章", "第一章"},
      {"第一章 风起", "第一章 风起", "第一章"},
      {"  第十二章：归来  ", "第十二章：归来", "第十二章"},
      {"第一回", "第一回"},
      {"第十一回 宴桃园", "第十一回 宴桃园"},
      {"第廿一回", "第廿一回"},
      {"第卅回 终", "第卅回 终"},
      {"第一百二十回", "第一百二十回"},
      {"第1章", "第1章", "第1章"},
      {"第一百二十三节 夜", "第一百二十三节 夜"},
      {"第二卷", "第二卷"},
      {"楔子", "楔子", "楔子"},
      {"序章", "序章"},
      {"序章：缘起", "序章：缘起"},
      {"尾声", "尾声"},
      {"番外", "番外"},
      {"番外一 旧梦", "番外一 旧梦", "番外一"},
      {"Chapter 1", "Chapter 1", "chapter#1"},
      {"Chapter One", "Chapter One", "chapter#1"},
      {"Chapter Twelve", "Chapter Twelve", "chapter#12"},
      {"Chapter Twenty", "Chapter Twenty", "chapter#20"},
      {"Chapter Twenty-One", "Chapter Twenty-One", "chapter#21"},
      {"Chapter Ninety-Nine", "Chapter Ninety-Nine", "chapter#99"},
      {"Chapter the First", "Chapter the First", "chapter#1"},
      {"Chapter the Twenty-Third", "Chapter the Twenty-Third", "chapter#23"},
      {"CHAPTER XXXI", "CHAPTER XXXI", "chapter#31"},
      {"CHAPTER IV: The Storm", "CHAPTER IV: The Storm", "chapter#4"},
      {"Chapter 12: Title", "Chapter 12: Title", "chapter#12"},
      {"Chapter 3 The Long Night", "Chapter 3 The Long Night", "chapter#3"},
      {"Part One", "Part One", "part#1"},
      {"Book II", "Book II", "book#2"},
      {"Prologue", "Prologue", "prologue"},
      {"Epilogue", "Epilogue", "epilogue"},
      {"Epilogue: Ten Years On", "Epilogue: Ten Years On", "epilogue"},
      {"# 序幕", "序幕"},
      {"## 第二章 云涌", "第二章 云涌", "第二章"},
      {"### Part Two ###", "Part Two", "part#2"},
  };
  for (const auto& c : cases) {
    auto h = findChapterHeading(c.line);
    ASSERT_TRUE(h) << c.line;
    EXPECT_EQ(h->title, c.title) << c.line;
    if (*c.key) EXPECT_EQ(h->key, c.key) << c.line;
  }
}

// Near misses that must stay body text: a number followed by a non-heading word, heading words
// that run on into a sentence, lowercase words made of Roman-numeral letters, an invalid numeral,
// "#" without a space, and seven '#'.
TEST(ImportHeadings, LeavesBodyTextAlone) {
  const char* lines[] = {
      "第一次见面，她就笑了。",     // 次 is not a chapter word
      "第一章节奏很慢",             // the heading word must end the number part
      "尾声渐渐远去，他没有回头。",
      "尾声：他走了。",
      "序章写得太长了",
      "Chapter did not end well.",
      "Chapter civil",
      "Chapter mix",
      "civil",
      "Chapters are long.",
      "Chapter and verse",
      "Chapter Oneness",
      "Chapter IIII",
      "Part of the problem was the rain.",
      "Part 2 of the plan failed.",
      "Prologue to the tale began at dawn.",
      "Bookkeeping was his trade",
      "#hashtag",
      "####### seven",
      "这一行是正文，不是标题。",
  };
  for (const char* line : lines) EXPECT_FALSE(findChapterHeading(line)) << line;
  // headingTitle returns the trimmed title of a heading line and "" for any other line.
  EXPECT_EQ(headingTitle("  Chapter 7  "), "Chapter 7");
  EXPECT_EQ(headingTitle("Chapter did"), "");
}

// Short made-up texts for every kind of heading: each must become its own chapter, and the
// chapters must hold the whole text.
TEST(ImportSplit, EveryHeadingKindStartsAChapterAndNothingIsLost) {
  struct Case {
    std::string heading1, heading2;
  } cases[] = {
      {"第一章 风起", "第二章 云涌"},   {"第一回", "第二回"},          {"第十一回", "第十二回"},
      {"第廿一回", "第廿二回"},         {"第卅回", "第卅一回"},        {"第一百二十回", "第一百二十一回"},
      {"第1章", "第2章"},               {"楔子", "第一章"},            {"序章", "第一章"},
      {"第九章", "尾声"},               {"第九章", "番外"},            {"Chapter 1", "Chapter 2"},
      {"Chapter One", "Chapter Two"},   {"Chapter Ninety-Eight", "Chapter Ninety-Nine"},
      {"Chapter the First", "Chapter the Second"},                     {"CHAPTER XXX", "CHAPTER XXXI"},
      {"Chapter 12: Title", "Chapter 13: Another"},                    {"Part One", "Part Two"},
      {"Prologue", "Chapter 1"},        {"Chapter 40", "Epilogue"},    {"## 第一章", "## 第二章"},
  };
  for (const auto& c : cases) {
    // The first chapter is separated by a blank line and indented with ideographic spaces; the
    // second uses CR LF. Both layouts must split the same way.
    std::string text = c.heading1 + "\n\n　　天色将明，城门缓缓打开。\n\n" + c.heading2 +
                       "\r\nIt was late. The lamps were out.\r\nNobody came.\r\n";
    auto r = splitImportText(text);
    ASSERT_EQ(r.chapters.size(), 2u) << c.heading1;
    EXPECT_TRUE(r.chapters[0].fromHeading && r.chapters[1].fromHeading);
    EXPECT_EQ(r.chapters[0].paragraphs, std::vector<std::string>{"　　天色将明，城门缓缓打开。"}) << c.heading1;
    // The line breaks inside a paragraph stay, CR LF as LF.
    EXPECT_EQ(r.chapters[1].paragraphs, std::vector<std::string>{"It was late. The lamps were out.\nNobody came."});
    EXPECT_TRUE(coversInput(text, r)) << c.heading1;
  }
}

// Text before the first heading becomes a chapter whose title is the first of the two titles
// passed in ("开篇" by default), and text with no heading at all gets the second. Blank-only or
// empty input yields no chapters. The opening line starts with a heading word but is not a
// heading.
TEST(ImportSplit, TextBeforeTheFirstHeadingGetsTheOpeningTitleInTheUsersLanguage) {
  std::string text = "楔子的文字。\r\n\r\n第一章 风起\r\n甲。\r\n第二章 云涌\n乙。\n丙。\n";
  auto zh = splitImportText(text);
  ASSERT_EQ(zh.chapters.size(), 3u);
  EXPECT_EQ(zh.chapters[0].title, "开篇");
  EXPECT_FALSE(zh.chapters[0].fromHeading);
  EXPECT_EQ(zh.chapters[0].paragraphs, std::vector<std::string>{"楔子的文字。"});
  EXPECT_EQ(zh.chapters[2].paragraphs, std::vector<std::string>{"乙。\n丙。"});
  EXPECT_TRUE(coversInput(text, zh));

  auto en = splitImportText(text, {"Opening", "Text"});
  EXPECT_EQ(en.chapters[0].title, "Opening");
  auto whole = splitImportText("只是一段话。\n\n又一段。", {"Opening", "Text"});
  ASSERT_EQ(whole.chapters.size(), 1u);
  EXPECT_EQ(whole.chapters[0].title, "Text");
  EXPECT_EQ(whole.chapters[0].paragraphs, std::vector<std::string>{"只是一段话。\n\n又一段。"});

  EXPECT_TRUE(splitImportText(" \n\t\n\xE3\x80\x80\n").chapters.empty());
  EXPECT_TRUE(splitImportText("").chapters.empty());
  // A text of headings only still gives its chapters.
  EXPECT_EQ(splitImportText("第一章\n第二章\n").chapters.size(), 2u);
}

// A run of headings that all come back later is a table of contents and stays text in the opening
// chapter. Two headings in a row that do not return, as in the volume case, are real chapters,
// some of them empty, so that case skips the one-paragraph check.
TEST(ImportSplit, ATableOfContentsAtTheTopStaysTextInsteadOfEmptyChapters) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> titles;
    bool everyChapterHasText = true;
  } cases[] = {
      {"chinese",
       "长夜\n\n目录\n第一章 风起\n第二章 云涌\n\n第三章 归来\n\n第一章 风起\n甲。\n第二章 云涌\n乙。\n第三章 归来\n丙。\n",
       {"开篇", "第一章 风起", "第二章 云涌", "第三章 归来"}},
      {"english, other spelling and a preface",
       "Contents\nChapter 1 ........ 3\nChapter 2 ........ 9\nChapter 3 ........ 15\n\nPreface text.\n\n"
       "Chapter One\nA.\nChapter Two\nB.\nChapter Three\nC.\n",
       {"Opening", "Chapter One", "Chapter Two", "Chapter Three"}},
      // Two headings in a row are a volume and its first chapter, not a table of contents.
      {"volume", "第一卷 北境\n第一章 雪\n甲。\n第二卷 南国\n第一章 雨\n乙。\n",
       {"第一卷 北境", "第一章 雪", "第二卷 南国", "第一章 雨"},
       false},
  };
  for (const auto& c : cases) {
    auto r = splitImportText(c.text, {c.titles[0], "Text"});
    std::vector<std::string> titles;
    for (const auto& ch : r.chapters) titles.push_back(ch.title);
    EXPECT_EQ(titles, c.titles) << c.name;
    for (std::size_t i = 1; i < r.chapters.size(); ++i)
      if (c.everyChapterHasText) EXPECT_EQ(r.chapters[i].paragraphs.size(), 1u) << c.name << " " << titles[i];
    EXPECT_TRUE(coversInput(c.text, r)) << c.name;
  }
}

TEST(ImportSplit, HardWrappedTextIsCutAtParagraphEndsNotMidSentence) {
  // A .txt novel wrapped at 60 characters with a blank line between paragraphs: each paragraph
  // is about 420 characters, and its lines break in mid-sentence.
  std::string sentence = "The wind came down from the hills and rattled the shutters all night, ";
  std::string para;
  for (int i = 0; i < 6; ++i) para += sentence;
  para += "until morning.";
  std::string wrapped;
  for (std::size_t i = 0; i < para.size(); i += 60) wrapped += para.substr(i, 60) + "\n";
  std::string text;
  for (int i = 0; i < 12; ++i) text += wrapped + "\n";
  auto r = splitImportText(text);
  ASSERT_EQ(r.chapters.size(), 1u);
  const auto& ps = r.chapters[0].paragraphs;
  ASSERT_GE(ps.size(), 6u);
  for (const auto& p : ps) {
    EXPECT_LE(chars(p), kImportParagraphChars);
    EXPECT_GE(chars(p), 400u);
    // Every output paragraph must end where a written paragraph ends, however many of them were
    // packed together.
    EXPECT_EQ(p.substr(p.size() - 14), "until morning.") << "cut inside a paragraph";
    EXPECT_NE(p.find('\n'), std::string::npos) << "the wrapped lines lost their breaks";
  }
  EXPECT_TRUE(coversInput(text, r));
}

TEST(ImportSplit, OneParagraphPerLineIsPackedNearAThousandCharacters) {
  // Indented lines of 302 characters, each a paragraph: three fit in 1000, a fourth would not.
  std::string line = "\xE3\x80\x80\xE3\x80\x80" + repeat("字", 299) + "。";
  std::string text;
  for (int i = 0; i < 10; ++i) text += line + "\n";
  auto r = splitImportText(text);
  const auto& ps = r.chapters.at(0).paragraphs;
  ASSERT_EQ(ps.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(chars(ps[i]), 3 * 302 + 2u);  // 3 lines + 2 line breaks
  EXPECT_EQ(chars(ps[3]), 302u);
  EXPECT_EQ(ps[1].rfind("\xE3\x80\x80\xE3\x80\x80", 0), 0u) << "indentation is kept";
  EXPECT_TRUE(coversInput(text, r));
}

// Each non-last paragraph must hold at least half the limit and end at the best cut available.
// Sentence ends must include a closing quote. English cuts end at "." with the space left behind
// as a blank. The words case has no sentence end, so it cuts at spaces. The last two cases can
// only cut between characters, and the 4-byte characters must not be split.
TEST(ImportSplit, LongLinesAreCutAtSentencesThenAtSpacesThenOnCharacterBoundaries) {
  struct Case {
    std::string name;
    std::string line;
    std::string paragraphEnd;  // what every paragraph but the last must end with; "" = any
  } cases[] = {
      {"sentences", repeat(repeat("好", 149) + "。", 20), "。"},
      {"quoted", repeat("“" + repeat("说", 147) + "！”", 20), "！”"},
      {"english sentences", repeat("He walked on. ", 250), "."},
      {"words", repeat("word ", 700), "word"},
      {"no punctuation", repeat("字", 2500), ""},
      {"astral characters", repeat("\xF0\x9F\x98\x80", 2100), ""},
  };
  for (const auto& c : cases) {
    auto r = splitImportText(c.line);
    ASSERT_EQ(r.chapters.size(), 1u) << c.name;
    const auto& ps = r.chapters[0].paragraphs;
    ASSERT_GE(ps.size(), 2u) << c.name;
    for (std::size_t i = 0; i < ps.size(); ++i) {
      EXPECT_LE(chars(ps[i]), kImportParagraphChars) << c.name;
      EXPECT_TRUE(utf8::isValid(ps[i])) << c.name << ": cut inside a character";
      if (i + 1 < ps.size()) {
        EXPECT_GE(chars(ps[i]), kImportParagraphChars / 2) << c.name;
        if (!c.paragraphEnd.empty())
          EXPECT_EQ(ps[i].substr(ps[i].size() - c.paragraphEnd.size()), c.paragraphEnd) << c.name;
      }
    }
    EXPECT_TRUE(coversInput(c.line, r)) << c.name;
  }
}

// In the first case, sentence ends at 800, 900 and 1000 characters are in reach, yet the cut stays
// at the blank line after 700. In the second, the line ending a sentence at 902 loses to the
// earlier blank line. In the third, a single LF after 600 beats the sentence ends inside the
// following 700-character line.
TEST(ImportSplit, TheWritersParagraphEndWinsOverLaterCutsInReach) {
  struct Case {
    const char* name;
    std::string first, gap, second;
  } cases[] = {
      // A paragraph end (blank line) at 700, sentence ends up to 1000: cut at the blank line.
      {"sentences after it", repeat("甲", 699) + "。", "\n\n", repeat(repeat("乙", 99) + "。", 7)},
      // A blank line at 600 and a line that ends a sentence at 902: the blank line marks the
      // written paragraph, the line end may only be where the text was wrapped.
      {"a sentence line after it", repeat(repeat("甲", 99) + "。", 6), "\n\n",
       repeat("乙", 299) + "。\n" + repeat("丙", 299) + "。"},
      // One paragraph per line: a line end after a sentence beats a sentence end inside the next line.
      {"line end before a long line", repeat("甲", 599) + "。", "\n", repeat(repeat("乙", 99) + "。", 7)},
  };
  for (const auto& c : cases) {
    std::string text = c.first + c.gap + c.second;
    auto r = splitImportText(text);
    EXPECT_EQ(r.chapters.at(0).paragraphs, (std::vector<std::string>{c.first, c.second})) << c.name;
  }
}

}  // namespace
}  // namespace quillora
