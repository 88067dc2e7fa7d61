// The small text helpers the import relies on: base64 of uploaded files and the written-
// character count the preview shows.
#include <gtest/gtest.h>

#include "text/char_count.h"
#include "util/base64.h"

namespace quillora {
namespace {

TEST(Base64, DecodesStandardTextAndRefusesAnythingElse) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"", std::string()},
      {"TWFu", std::string("Man")},
      {"TWE=", std::string("Ma")},
      {"TWE", std::string("Ma")},  // padding left off
      {"TQ==", std::string("M")},
      {"UEsDBA==", std::string("PK\x03\x04", 4)},
      {"+/+/", std::string("\xFB\xFF\xBF", 3)},
      {"TWFu\n", std::nullopt},  // no line breaks
      {"TW-u", std::nullopt},    // the URL alphabet is not this one
      {"T", std::nullopt},       // a length no encoder makes
      {"TR==", std::nullopt},    // bits left over after the last byte
      {"=", std::nullopt},
      {"====", std::nullopt},
      {"TQ==TQ==", std::nullopt},  // padding only at the end
      {std::string("TW\0u", 4), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeBase64(c.in), c.out) << c.in;
}

TEST(WrittenChars, CountsWhatTheWriterWroteNotTheBlanks) {
  struct Case {
    std::string text;
    std::size_t chars;
  } cases[] = {
      {"", 0},
      {"天亮了。", 4},
      {"　　他说：\r\n“走吧。”\t ", 8},
      {"a b\u00A0c\u2003d\u3000e\uFEFF", 5},
      {"😀字", 3},  // an emoji is two units, as the page counts it
  };
  for (const auto& c : cases) EXPECT_EQ(writtenChars(c.text), c.chars) << c.text;
}

}  // namespace
}  // namespace quillora
