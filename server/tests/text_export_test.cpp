/*
 * Checks that the Markdown exporter lays out title, description, non-blank attachments, a rule and
 * chapters. It also checks the Content-Disposition value built from a title, which carries a
 * percent-encoded UTF-8 filename* and an ASCII filename. Two local helpers pull a parameter out of
 * that header and percent-decode it, so the long-title test can check the byte limit, character
 * boundaries and extension on the decoded name.
 */
#include <gtest/gtest.h>

#include "text/export_file_name.h"
#include "text/markdown_export.h"
#include "text/utf8.h"

namespace quillora {
namespace {

TEST(MarkdownExport, LaysOutTitleAttachmentsAndChapters) {
  ExportArticle a;
  a.title = "长夜";
  a.description = "一部小说";
  // The second attachment holds only whitespace, so it is dropped. The "---" rule separates the
  // remaining attachment from the chapters, and an empty chapter produces only its heading.
  a.attachments = {{"大纲", "主线：复仇。\n"}, {"人物设定", "  \n"}};
  a.chapters = {{"第一章", {"第一段。", "第二段。"}}, {"第二章", {}}};
  EXPECT_EQ(exportMarkdown(a),
            "# 长夜\n\n> 一部小说\n\n## 附件：大纲\n\n主线：复仇。\n\n---\n\n"
            "## 第一章\n\n第一段。\n\n第二段。\n\n## 第二章\n");
}

// With every attachment blank and no description, both the quote line and the rule disappear.
TEST(MarkdownExport, NoRuleWhenEveryAttachmentIsEmpty) {
  ExportArticle a;
  a.title = "长夜";
  a.attachments = {{"大纲", ""}, {"人物设定", " \n\n"}};
  a.chapters = {{"第一章", {"第一段。"}}};
  EXPECT_EQ(exportMarkdown(a), "# 长夜\n\n## 第一章\n\n第一段。\n");
}

TEST(MarkdownExport, HeadingsStayOnOneLine) {
  ExportArticle a;
  // The newline in the title becomes a space, so the text after it cannot start a heading of its
  // own.
  a.title = "上\n# 下";
  EXPECT_EQ(exportMarkdown(a), "# 上 # 下\n");
}

// Slash, backslash and colon become '_'; an empty title or one made only of dots falls back to
// "document"; the default extension is md.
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
    // No newline may appear, so a title can never split the header.
    EXPECT_EQ(d.find('\n'), std::string::npos);
  }
}

// Returns the text after the first occurrence of name, up to ';' or '"', or "" when name is
// absent. Searching for "filename=\"" cannot match inside "filename*=UTF-8''".
std::string param(const std::string& disposition, const std::string& name) {
  auto at = disposition.find(name);
  if (at == std::string::npos) return "";
  at += name.size();
  auto end = disposition.find_first_of(";\"", at);
  return disposition.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string percentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' without two characters after it is copied as it is rather than decoded.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

TEST(MarkdownExport, LongTitlesAreCutToTwoHundredBytesOnACharacterBoundary) {
  struct Case {
    std::string title;
    std::string extension;
  } cases[] = {
      {std::string(300, 'a'), "md"},
      {[] { std::string s; for (int i = 0; i < 100; ++i) s += "长"; return s; }(), "md"},  // 3 bytes each
      {"x" + [] { std::string s; for (int i = 0; i < 100; ++i) s += "长"; return s; }(), "epub"},
      {[] { std::string s; for (int i = 0; i < 60; ++i) s += "😀"; return s; }(), "docx"},  // 4 bytes each
  };
  for (const auto& c : cases) {
    std::string d = exportDisposition(c.title, c.extension);
    std::string name = percentDecode(param(d, "filename*=UTF-8''"));
    std::string ascii = param(d, "filename=\"");
    EXPECT_LE(name.size(), kMaxFileNameBytes) << d;
    // A UTF-8 character is at most 4 bytes, so cutting on a boundary loses at most 3 bytes. For
    // example, with a 200-byte limit, "x" plus 3-byte characters and ".epub" leaves 195 bytes; 1 +
    // 3×64 = 193, giving a 198-byte name.
    EXPECT_GT(name.size(), kMaxFileNameBytes - 4) << d;
    EXPECT_TRUE(utf8::isValid(name)) << d;
    EXPECT_EQ(name.substr(name.size() - c.extension.size() - 1), "." + c.extension);
    // The kept stem must be an exact byte prefix of the title, so cutting removes characters but
    // never alters them.
    EXPECT_EQ(c.title.compare(0, name.size() - c.extension.size() - 1, name, 0, name.size() - c.extension.size() - 1), 0);
    EXPECT_LE(ascii.size(), kMaxFileNameBytes) << d;
    EXPECT_EQ(ascii.substr(ascii.size() - c.extension.size() - 1), "." + c.extension);
  }
}

}  // namespace
}  // namespace quillora
