/*
 * Checks conversion between UTF-8 and UTF-16. Text round-trips unchanged, invalid bytes and lone
 * surrogates become U+FFFD, a strict form refuses them instead, and path_text yields UTF-8 for a
 * wide path.
 */
#include "shell/wide_text.h"

#include <gtest/gtest.h>

#include "shell/install_layout.h"

namespace quillora {
namespace {

TEST(WideText, RoundTripsAndReplacesUnpairedSurrogates) {
    const std::string text = "C:\\Users\\张三\\文档 😀";
    EXPECT_EQ(utf8_from_wide(wide_from_utf8(text)), text);
    EXPECT_EQ(wide_from_utf8("a\xFF"
                             "b"),
              L"a\xFFFD"
              L"b");

    // 0xD800 is a high surrogate with no low surrogate after it. It becomes EF BF BD, the UTF-8
    // form of U+FFFD.
    const std::wstring lone = std::wstring(L"ab") + wchar_t(0xD800) + L"c";
    EXPECT_EQ(utf8_from_wide(lone), "ab\xEF\xBF\xBD"
                                    "c");
    EXPECT_FALSE(strict_utf8_from_wide(lone).has_value());
    EXPECT_EQ(strict_utf8_from_wide(L"zh-CN"), "zh-CN");
}

// Windows paths are UTF-16; the text handed to the service is UTF-8.
TEST(WideText, PathTextOfAWindowsPath) {
    const std::filesystem::path path = std::wstring(L"C:\\应用\\dist-h5") + wchar_t(0xDC00);
    EXPECT_EQ(path_text(path), "C:\\应用\\dist-h5\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quillora
