/*
 * Holds the query and flag checks that the search actions share.
 */
#include "actions/search_params.h"

#include "actions/action_error.h"

namespace quillora {

void checkSearchQuery(const std::string& query) {
  // Only spaces, tabs, CR and LF count as blank here.
  if (query.find_first_not_of(" \t\r\n") == std::string::npos)
    throw errors::invalidParam("query", {"搜索内容不能为空", "enter something to search for"});
  // The length is counted in code points.
  if (codePointCount(query) > kMaxQueryChars) throw errors::tooLong("query", kMaxQueryChars);
}

MatchOptions matchOptions(const Params& p) {
  return {p.optBool("matchCase").value_or(false), p.optBool("wholeWord").value_or(false)};
}

}  // namespace quillora
