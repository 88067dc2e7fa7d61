#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ai/sse_parser.h"
#include "ai/think_splitter.h"

namespace quillora {

// Reads the body of an OpenAI-compatible streamed chat completion and turns it into pieces of
// thinking and answer text. Thinking comes from delta.reasoning_content, delta.reasoning or
// <think>…</think> inside delta.content.
class CompletionStream {
 public:
  struct Delta {
    std::string thinking;
    std::string content;
  };
  using OnDelta = std::function<void(const Delta&)>;

  explicit CompletionStream(OnDelta onDelta);

  void feed(std::string_view bytes);
  // The body ended. Returns what is left for the caller to judge (an error object, a body
  // that was no event stream at all) after passing on any text still held back.
  void finish(std::string_view contentType);

  bool done() const { return done_; }                    // "[DONE]" arrived
  const std::optional<std::string>& error() const { return error_; }  // the provider's own message
  bool recognised() const { return recognised_; }        // at least one event made sense

 private:
  void onEvent(std::string_view data);
  void deliver(std::string thinking, std::string content);

  OnDelta onDelta_;
  SseParser parser_;
  ThinkSplitter think_;
  std::string head_;  // the body's start, kept in case it turns out to be a plain JSON reply
  bool done_ = false;
  bool recognised_ = false;
  std::optional<std::string> error_;
};

// The message inside a provider's JSON error ({"error": {"message": …}}, {"error": "…"},
// {"message": …}, {"detail": …}); empty when there is none.
std::string providerErrorMessage(std::string_view body);

}  // namespace quillora
