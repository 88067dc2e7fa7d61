#pragma once
#include <string>
#include <string_view>

namespace quillora {

// Models that think out loud inside the answer wrap it in <think>…</think>. This splits a
// content stream into thinking and answer text as it arrives; a tag may be cut anywhere
// between two pieces, so a piece that might begin a tag is held back until the next one.
class ThinkSplitter {
 public:
  struct Out {
    std::string thinking;
    std::string content;
  };
  Out feed(std::string_view piece);
  // The stream ended: whatever was held back is plain text after all.
  Out finish();

 private:
  void emit(Out& out, std::string_view text);

  std::string held_;
  bool inThink_ = false;
  bool afterThink_ = false;  // drop the blank lines models put between thinking and answer
};

}  // namespace quillora
