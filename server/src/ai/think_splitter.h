#pragma once
#include <string>
#include <string_view>

namespace quillora {

// Models that think out loud inside the answer wrap it in <think>…</think>. This splits a
// content stream into thinking and answer text as it arrives; a tag may be cut anywhere
// between two pieces, so a piece that might begin a tag is held back until the next one.
//
// Some servers put the opening tag into the prompt, so the reply starts with bare thinking and
// only "</think>" shows where it ends. Text before any tag therefore goes out as answer text
// at once (most replies have no tags at all) but is remembered; a "</think>" with no opening
// tag before it turns all of it into thinking, which the caller learns through `retracted`.
class ThinkSplitter {
 public:
  struct Out {
    std::string thinking;
    std::string content;
    // Answer text handed out by earlier calls that was thinking after all (`thinking` then
    // holds it again); the caller takes it back before it uses this piece.
    std::string retracted;
  };
  Out feed(std::string_view piece);
  // The stream ended: whatever was held back is plain text after all.
  Out finish();

 private:
  void emit(Out& out, std::string_view text);

  std::string held_;
  std::string beforeAnyTag_;  // answer text handed out while no tag has been seen
  bool tagSeen_ = false;
  bool inThink_ = false;
  bool afterThink_ = false;  // drop the blank lines models put between thinking and answer
};

}  // namespace quillora
