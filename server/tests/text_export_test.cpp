#include <gtest/gtest.h>

#include "text/markdown_export.h"

namespace quillora {
namespace {

TEST(MarkdownExport, LaysOutTitleAttachmentsAndChapters) {
  ExportArticle a;
  a.title = "长夜";
  a.description = "一部小说";
  a.attachments = {{"大纲", "主线：复仇。\n"}, {"人物设定", "  \n"}};
  a.chapters = {{"第一章", {"第一段。", "第二段。"}}, {"第二章", {}}};
  EXPECT_EQ(exportMarkdown(a),
            "# 长夜\n\n> 一部小说\n\n## 附件：大纲\n\n主线：复仇。\n\n---\n\n"
            "## 第一章\n\n第一段。\n\n第二段。\n\n## 第二章\n");
}

TEST(MarkdownExport, HeadingsStayOnOneLine) {
  ExportArticle a;
  a.title = "上\n# 下";
  EXPECT_EQ(exportMarkdown(a), "# 上 # 下\n");
}

TEST(MarkdownExport, DispositionCarriesTheUtf8NameAndASafeFallback) {
  struct Case {
    const char* title;
    const char* expectEncoded;
  } cases[] = {
      {"第", "%E7%AC%AC.md"},
      {"My Novel", "My%20Novel.md"},
      {"a/b\\c:d", "a_b_c_d.md"},
      {"", "document.md"},
      {"...", "document.md"},
  };
  for (const auto& c : cases) {
    std::string d = exportDisposition(c.title);
    EXPECT_NE(d.find(std::string("filename*=UTF-8''") + c.expectEncoded), std::string::npos) << d;
    EXPECT_EQ(d.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace quillora
