#pragma once
#include <unordered_map>
#include <vector>

namespace quillora {

// A one-character-to-one-character case folding, given as the characters that fold to
// another one. Search compares folded texts, so what this table holds decides which
// spellings of a word find each other. Lookups are a plain array read: search folds every
// character of every candidate text.
class CaseFold {
 public:
  explicit CaseFold(const std::unordered_map<char32_t, char32_t>& folds);

  char32_t operator()(char32_t c) const { return c < table_.size() ? table_[c] : c; }
  // True when the character has another form that folds alike: it folds to another one, or
  // another one folds to it.
  bool hasOtherForm(char32_t c) const { return c < otherForm_.size() && otherForm_[c]; }
  std::size_t size() const { return count_; }

 private:
  std::vector<char32_t> table_;
  std::vector<bool> otherForm_;
  std::size_t count_ = 0;
};

}  // namespace quillora
