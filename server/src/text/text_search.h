#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillora {

// Where a query occurs in one text, with a short excerpt around the first occurrence.
// Offsets are in UTF-16 code units, as the page's text box counts them.
struct TextMatch {
  std::size_t count = 0;  // occurrences, not overlapping
  std::size_t offset = 0, length = 0;
  std::string before, match, after;  // the excerpt, line breaks shown as blanks
  bool cutBefore = false, cutAfter = false;
};

// Case-insensitive for Latin (with accents), Greek and Cyrillic letters, as the index is.
std::optional<TextMatch> findInText(std::string_view text, std::string_view query);

// True when no character of the query has another case form: then the query matches exactly
// the texts that hold its bytes.
bool isCaseless(std::string_view query);

// Number of characters (code points).
std::size_t codePointCount(std::string_view s);

}  // namespace quillora
