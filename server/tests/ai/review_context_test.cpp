#include <gtest/gtest.h>

#include "ai/review_context.h"
#include "text/utf8.h"

namespace quillora {
namespace {

using Kind = ReviewMaterial::Kind;

ReviewMaterial material(Kind kind, std::string main, std::vector<std::string> previous = {},
                        std::vector<std::pair<std::string, std::string>> notes = {{"故事大纲", "大纲"}, {"人物设定", "人物"}},
                        std::string title = "", std::string article = "") {
  ReviewMaterial m;
  m.kind = kind;
  m.main = std::move(main);
  m.previous = std::move(previous);
  m.attachments = std::move(notes);
  m.title = std::move(title);
  m.article = std::move(article);
  return m;
}

// Within the budget the text is exactly what the editor composes.
TEST(ReviewContext, ComposedLikeTheEditor) {
  const std::string notes = "[故事大纲]\n大纲\n\n[人物设定]\n人物\n\n---\n\n";
  EXPECT_EQ(composeReviewContext(material(Kind::FullText, "# 一\n\n正文"), 60000), notes + "[全文]\n# 一\n\n正文");
  EXPECT_EQ(composeReviewContext(material(Kind::Chapter, "甲\n\n乙", {}, {{"故事大纲", "大纲"}, {"人物设定", "人物"}}, "第一章 雨夜"), 60000),
            notes + "[章节内容]\n# 第一章 雨夜\n\n甲\n\n乙");
  EXPECT_EQ(composeReviewContext(material(Kind::Paragraph, "丙", {"甲", "乙"}), 60000),
            notes + "[前面段落]\n甲\n\n乙\n\n---\n\n[当前段落]\n丙");
  EXPECT_EQ(composeReviewContext(material(Kind::Paragraph, "丙", {}, {}), 60000), "[当前段落]\n丙");
  // A note under review: the other notes, the text it describes, then the note under its label.
  EXPECT_EQ(composeReviewContext(material(Kind::Single, "林舟，二十岁", {}, {{"故事大纲", "大纲"}}, "人物设定", "# 一\n\n正文"), 60000),
            "[故事大纲]\n大纲\n\n---\n\n[全文]\n# 一\n\n正文\n\n---\n\n[人物设定]\n林舟，二十岁");
  EXPECT_EQ(composeReviewContext(material(Kind::None, ""), 60000), "");
}

// Over the budget, what lies nearest the paragraph under review survives: the paragraph
// itself, then the paragraphs just before it; earlier ones and long notes are cut with a marker.
TEST(ReviewContext, LongTextKeepsWhatIsNearestTheParagraph) {
  std::vector<std::string> previous;
  for (int i = 0; i < 100; ++i) previous.push_back("第" + std::to_string(i) + "段" + std::string(90, 'x'));
  std::string longNote(5000, 'n');
  std::string ctx = composeReviewContext(material(Kind::Paragraph, "当前的段落", previous, {{"故事大纲", longNote}}), 4000);

  EXPECT_LE(utf8::utf16Length(ctx), 4000u + 200u);  // the budget plus the markers and labels
  EXPECT_NE(ctx.find("[当前段落]\n当前的段落"), std::string::npos);
  EXPECT_NE(ctx.find("第99段"), std::string::npos);
  EXPECT_EQ(ctx.find("第0段"), std::string::npos);
  EXPECT_NE(ctx.find("[前面段落]\n……（此处省略前面的 "), std::string::npos);
  EXPECT_NE(ctx.find("[故事大纲]\nnnn"), std::string::npos);
  EXPECT_NE(ctx.find("n\n……（此处省略后面的 "), std::string::npos);
  // The model is told what it does not see.
  EXPECT_NE(ctx.find("[省略说明]\n为控制长度，以下内容没有发送：[故事大纲] 末尾的 "), std::string::npos) << ctx;
  EXPECT_NE(ctx.find("[前面段落] 开头的 "), std::string::npos);
}

// A long article: the notes go whole, then the text nearest the part under review, and the
// rest is named as left out.
TEST(ReviewContext, NotesGoWholeBeforeTheTextWhenTheTextIsLong) {
  const std::string outline = "大纲：" + std::string(800, 'o');
  const std::string people = "人物：" + std::string(600, 'p');
  std::vector<std::string> previous;
  for (int i = 0; i < 50; ++i) previous.push_back("第" + std::to_string(i) + "段" + std::string(200, 'x'));
  std::string ctx = composeReviewContext(material(Kind::Paragraph, "当前", previous, {{"故事大纲", outline}, {"人物设定", people}}), 5000);
  EXPECT_NE(ctx.find("[故事大纲]\n" + outline + "\n\n[人物设定]\n" + people + "\n\n---\n\n"), std::string::npos);
  EXPECT_NE(ctx.find("第49段"), std::string::npos);
  EXPECT_EQ(ctx.find("第0段"), std::string::npos);
  EXPECT_LE(utf8::utf16Length(ctx), 5000u + 200u);
  EXPECT_EQ(ctx.find("[故事大纲] 末尾"), std::string::npos);
  EXPECT_NE(ctx.find("[省略说明]"), std::string::npos);

  // A note checked against a long text: the text keeps its beginning, the note stays whole.
  std::string article = "# 一\n\n" + std::string(20000, 'a') + "结局";
  std::string forNote = composeReviewContext(material(Kind::Single, people, {}, {{"故事大纲", outline}}, "人物设定", article), 5000);
  EXPECT_NE(forNote.find("[人物设定]\n" + people), std::string::npos);
  EXPECT_EQ(forNote.find("结局"), std::string::npos);
  EXPECT_NE(forNote.find("[全文] 末尾的 "), std::string::npos);
}

TEST(ReviewContext, ALongTextUnderReviewKeepsItsBeginning) {
  std::string text = "开头" + std::string(10000, 'y') + "结尾";
  std::string ctx = composeReviewContext(material(Kind::Chapter, text, {}, {}), 3000);
  EXPECT_EQ(ctx.rfind("[章节内容]\n开头", 0), 0u);
  EXPECT_NE(ctx.find("……（此处省略后面的 "), std::string::npos);
  EXPECT_NE(ctx.find("[省略说明]\n为控制长度，以下内容没有发送：[章节内容] 末尾的 "), std::string::npos) << ctx;
  EXPECT_EQ(ctx.find("结尾"), std::string::npos);
}

// A cut never splits a character, whatever its width.
TEST(ReviewContext, CutsKeepCharactersWhole) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "字😀";
  for (std::size_t budget : {1u, 2u, 3u, 100u, 101u}) {
    std::string ctx = composeReviewContext(material(Kind::Single, text, {}, {}), budget);
    EXPECT_TRUE(utf8::isValid(ctx)) << budget;
  }
}

}  // namespace
}  // namespace quillora
