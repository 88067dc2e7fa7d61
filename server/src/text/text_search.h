#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/case_fold.h"

namespace quillora {

// Where a query occurs in one text, with a short excerpt around the first occurrence.
// Offsets are in UTF-16 code units, as the page's text box counts them.
struct TextMatch {
  std::size_t count = 0;  // occurrences, not overlapping
  std::size_t offset = 0, length = 0;
  std::string before, match, after;  // the excerpt, line breaks shown as blanks
  bool cutBefore = false, cutAfter = false;
};

struct MatchOptions {
  // Off: letters match in either case as `fold` says (the index's folding). Chinese has no
  // case, so this changes nothing for it.
  bool matchCase = false;
  // A match must not continue a word of letters or digits on either side. Chinese is written
  // without spaces, so its characters never make a match part of a longer word.
  bool wholeWord = false;
};

// Case-insensitive as `fold` says (the index's folding, so a hit of the index is found here)
// unless the options ask for case to match.
std::optional<TextMatch> findInText(std::string_view text, std::string_view query, const CaseFold& fold,
                                    MatchOptions options = {});

// Where the query occurs in a decoded text: the starts of non-overlapping occurrences, left
// to right. The text and query are code points.
std::vector<std::size_t> matchStarts(const std::u32string& text, const std::u32string& query, const CaseFold& fold,
                                     MatchOptions options);

std::u32string decodeText(std::string_view s);

// True when no character of the query has another case form: then the query matches exactly
// the texts that hold its bytes.
bool isCaseless(std::string_view query, const CaseFold& fold);

// Number of characters (code points).
std::size_t codePointCount(std::string_view s);

}  // namespace quillora
