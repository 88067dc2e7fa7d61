// <think> splitting: thinking and answer are made of the text sent, in its order (the tags
// and blank lines between thinking and answer may go, nothing may be added), and they do
// not depend on how the text was cut into pieces.
#include <string>
#include <string_view>
#include <vector>

#include "ai/think_splitter.h"
#include "fuzz_check.h"

namespace {

quillora::ThinkSplitter::Out split(std::string_view text, unsigned seed, bool cut) {
  quillora::ThinkSplitter s;
  quillora::ThinkSplitter::Out all;
  auto add = [&](const quillora::ThinkSplitter::Out& o) {
    // Answer text handed out earlier that was thinking after all is taken back first, as
    // the chat stream does for the client.
    if (!o.retracted.empty()) {
      FUZZ_CHECK(all.content.ends_with(o.retracted), "only answer text already handed out is taken back");
      all.content.erase(all.content.size() - o.retracted.size());
    }
    all.thinking += o.thinking;
    all.content += o.content;
  };
  std::size_t at = 0;
  for (std::size_t i = 1; cut && i < text.size(); ++i)
    if (((i * 2654435761u) ^ seed) % 3 == 0) {
      add(s.feed(text.substr(at, i - at)));
      at = i;
    }
  add(s.feed(text.substr(at)));
  add(s.finish());
  return all;
}

bool isSubsequence(std::string_view part, std::string_view of) {
  std::size_t j = 0;
  for (char c : of)
    if (j < part.size() && part[j] == c) ++j;
  return j == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto whole = split(text, data[0], false);
  auto pieces = split(text, data[0], true);
  FUZZ_CHECK(whole.thinking == pieces.thinking && whole.content == pieces.content, "result does not depend on the pieces");
  FUZZ_CHECK(whole.thinking.size() + whole.content.size() <= text.size(), "no text added");
  FUZZ_CHECK(isSubsequence(whole.thinking, text), "thinking comes from the text, in order");
  FUZZ_CHECK(isSubsequence(whole.content, text), "answer comes from the text, in order");
  return 0;
}
