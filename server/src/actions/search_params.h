#pragma once
#include <string>

#include "actions/params.h"
#include "text/text_search.h"

namespace quillora {

// What search.query and search.replace both accept, checked the same way.
constexpr std::size_t kMaxQueryChars = 200;

// Refuses a blank query or one longer than kMaxQueryChars characters.
void checkSearchQuery(const std::string& query);

// The optional `matchCase` and `wholeWord` flags.
MatchOptions matchOptions(const Params& p);

}  // namespace quillora
