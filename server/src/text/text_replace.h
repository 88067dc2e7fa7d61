#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_search.h"

namespace quillora {

struct ReplacedText {
  std::string text;
  std::size_t count = 0;  // occurrences replaced
};

// Replaces every occurrence that the search with the same options finds, so what the writer
// was shown is what changes. The replacement is inserted as written.
ReplacedText replaceInText(std::string_view text, std::string_view query, std::string_view replacement,
                           const CaseFold& fold, MatchOptions options);

}  // namespace quillora
