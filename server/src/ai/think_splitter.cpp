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
}

ThinkSplitter::Out ThinkSplitter::feed(std::string_view piece) {
  Out out;
  std::string buf = held_;
  buf.append(piece);
  held_.clear();
  std::string_view rest = buf;
  for (;;) {
    std::string_view tag = inThink_ ? kClose : kOpen;
    auto pos = rest.find(tag);
    if (pos == std::string_view::npos) {
      std::size_t keep = partialTagAtEnd(rest, tag);
      emit(out, rest.substr(0, rest.size() - keep));
      held_ = std::string(rest.substr(rest.size() - keep));
      return out;
    }
    emit(out, rest.substr(0, pos));
    rest.remove_prefix(pos + tag.size());
    afterThink_ = inThink_;
    inThink_ = !inThink_;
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
