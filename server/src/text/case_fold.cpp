/*
 * Builds a dense array up to the largest character named in any fold, identity for every unlisted
 * character. Both ends of every fold are marked as having another form.
 */
#include "text/case_fold.h"

#include <algorithm>

namespace quillora {

CaseFold::CaseFold(const std::unordered_map<char32_t, char32_t>& folds) : count_(folds.size()) {
  char32_t last = 0;
  for (const auto& [from, to] : folds) last = std::max({last, from, to});
  table_.resize(static_cast<std::size_t>(last) + 1);
  for (std::size_t c = 0; c < table_.size(); ++c) table_[c] = static_cast<char32_t>(c);
  otherForm_.assign(table_.size(), false);
  for (const auto& [from, to] : folds) {
    table_[from] = to;
    otherForm_[from] = true;
    otherForm_[to] = true;
  }
}

}  // namespace quillora
