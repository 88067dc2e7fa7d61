/*
 * Checks that toJson output parses back to the very same value, including escapes, control
 * characters, empty containers and nested objects, keeps non-ASCII text as raw UTF-8, and turns
 * invalid UTF-8 bytes into replacement characters.
 */
#include <gtest/gtest.h>

#include "http/json_writer.h"

namespace quillora {
namespace {

using json = nlohmann::json;

TEST(JsonWriter, ReadsBackAsTheSameValue) {
  json v = {{"text", "他说：“走！”\n\t\"quoted\" \\ back\x01slash 😀"},
            {"list", {1, 2.5, true, nullptr, "", json::object(), json::array()}},
            {"nested", {{"a", {{"b", "é"}}}}}};
  std::string out = toJson(v);
  EXPECT_EQ(json::parse(out), v);
  EXPECT_NE(out.find("😀"), std::string::npos) << "text stays UTF-8, not \\u escapes";
}

TEST(JsonWriter, InvalidUtf8BecomesReplacementCharacters) {
  json v = std::string("a\xff" "b\xe4\xb8" "c");
  EXPECT_EQ(json::parse(toJson(v)), json("a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c"));
}

}  // namespace
}  // namespace quillora
