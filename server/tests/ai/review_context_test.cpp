#include <gtest/gtest.h>

#include "ai/review_context.h"
#include "text/utf8.h"

namespace quillora {
namespace {

using Kind = ReviewMaterial::Kind;

ReviewMaterial material(Kind kind, std::string main, std::vector<std::string> previous = {},
                        std::vector<std::pair<std::string, std::string>> notes = {{"故事大纲", "大纲"}, {"人物设定", "人物"}}) {
  ReviewMaterial m;
  m.kind = kind;
  m.main = std::move(main);
  m.previous = std::move(previous);
  m.attachments = std::move(notes);
  return m;
}

// Within the budget the text is exactly what the editor composes.
TEST(ReviewContext, ComposedLikeTheEditor) {
  const std::string notes = "[故事大纲]\n大纲\n\n[人物设定]\n人物\n\n---\n\n";
  EXPECT_EQ(composeReviewContext(material(Kind::FullText, "# 一\n\n正文"), 60000), notes + "[全文]\n# 一\n\n正文");
  EXPECT_EQ(composeReviewContext(material(Kind::Chapter, "甲\n\n乙"), 60000), notes + "[章节内容]\n甲\n\n乙");
  EXPECT_EQ(composeReviewContext(material(Kind::Paragraph, "丙", {"甲", "乙"}), 60000),
            notes + "[前面段落]\n甲\n\n乙\n\n---\n\n[当前段落]\n丙");
  EXPECT_EQ(composeReviewContext(material(Kind::Paragraph, "丙", {}, {}), 60000), "[当前段落]\n丙");
  EXPECT_EQ(composeReviewContext(material(Kind::Single, "附件正文"), 60000), "附件正文");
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
  EXPECT_NE(ctx.find("[前面段落]\n……（此处省略 "), std::string::npos);
  EXPECT_NE(ctx.find("[故事大纲]\nnnn"), std::string::npos);
  EXPECT_NE(ctx.find("n\n……（此处省略 "), std::string::npos);
}

TEST(ReviewContext, ALongTextUnderReviewKeepsItsBeginning) {
  std::string text = "开头" + std::string(10000, 'y') + "结尾";
  std::string ctx = composeReviewContext(material(Kind::Chapter, text, {}, {}), 3000);
  EXPECT_EQ(ctx.rfind("[章节内容]\n开头", 0), 0u);
  EXPECT_EQ(ctx.find("结尾"), std::string::npos);
  EXPECT_NE(ctx.find("（此处省略 "), std::string::npos);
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
