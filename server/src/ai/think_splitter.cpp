#include "ai/think_splitter.h"

namespace quillora {

namespace {
constexpr std::string_view kOpen = "<think>";
constexpr std::string_view kClose = "</think>";

// Length of the longest end of `s` that is a proper beginning of `tag`.
std::size_t partialTagAtEnd(std::string_view s, std::string_view tag) {
  for (std::size_t n = std::min(s.size(), tag.size() - 1); n > 0; --n)
    if (s.substr(s.size() - n) == tag.substr(0, n)) return n;
  return 0;
}

// Where the first tag of `rest` begins, and which it is.
std::size_t findTag(std::string_view rest, std::string_view& tag) {
  auto open = rest.find(kOpen), close = rest.find(kClose);
  tag = close < open ? kClose : kOpen;
  return std::min(open, close);
}
}  // namespace

void ThinkSplitter::emit(Out& out, std::string_view text) {
  if (inThink_) {
    out.thinking.append(text);
    return;
  }
  if (afterThink_) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return;
    text.remove_prefix(first);
    afterThink_ = false;
  }
  out.content.append(text);
  if (!tagSeen_) beforeAnyTag_.append(text);
}

ThinkSplitter::Out ThinkSplitter::feed(std::string_view piece) {
  Out out;
  std::string buf = held_;
  buf.append(piece);
  held_.clear();
  std::string_view rest = buf;
  for (;;) {
    // Before any tag either may come; after one, they alternate.
    std::string_view tag = inThink_ ? kClose : kOpen;
    std::size_t pos = tagSeen_ ? rest.find(tag) : findTag(rest, tag);
    if (pos == std::string_view::npos) {
      std::size_t keep = std::max(partialTagAtEnd(rest, tag), tagSeen_ ? 0 : partialTagAtEnd(rest, kClose));
      emit(out, rest.substr(0, rest.size() - keep));
      held_ = std::string(rest.substr(rest.size() - keep));
      return out;
    }
    emit(out, rest.substr(0, pos));
    rest.remove_prefix(pos + tag.size());
    if (!tagSeen_ && tag == kClose) {
      // Bare thinking: everything so far, handed out or not, was thinking.
      out.retracted = beforeAnyTag_.substr(0, beforeAnyTag_.size() - out.content.size());
      out.thinking = std::move(beforeAnyTag_);
      out.content.clear();
      afterThink_ = true;
      inThink_ = false;
    } else {
      afterThink_ = inThink_;
      inThink_ = !inThink_;
    }
    tagSeen_ = true;
    beforeAnyTag_.clear();
  }
}

ThinkSplitter::Out ThinkSplitter::finish() {
  Out out;
  std::string held;
  held.swap(held_);
  emit(out, held);
  return out;
}

}  // namespace quillora
