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
// <think>…</think> inside delta.content (also with only the closing tag); content may come as
// a text or as a list of text parts.
class CompletionStream {
 public:
  struct Delta {
    std::string thinking;
    std::string content;
    std::string retracted;  // answer text given earlier that turned out to be thinking
  };
  // Why the provider ended the answer, when it said so.
  enum class Finish { Unknown, Stop, Length, Filtered };
  using OnDelta = std::function<void(const Delta&)>;

  explicit CompletionStream(OnDelta onDelta);

  void feed(std::string_view bytes);
  // The body ended. Returns what is left for the caller to judge (an error object, a body
  // that was no event stream at all) after passing on any text still held back.
  void finish(std::string_view contentType);

  bool done() const { return done_; }                    // "[DONE]" arrived
  const std::optional<std::string>& error() const { return error_; }  // the provider's own message
  bool recognised() const { return recognised_; }        // at least one event made sense
  Finish finishReason() const { return finish_; }
  const std::string& finishReasonText() const { return finishText_; }  // as the provider wrote it
  // A message the provider put beside its data (some gateways explain an empty reply so).
  const std::string& note() const { return note_; }
  // Answer text that is still answer text: a bare "</think>" takes back what came before it.
  bool anyContent() const { return contentBytes_ > 0; }
  bool anyThinking() const { return anyThinking_; }

 private:
  void onEvent(std::string_view data);
  void onChunk(std::string_view data);
  void deliver(std::string thinking, std::string content);

  OnDelta onDelta_;
  SseParser parser_;
  ThinkSplitter think_;
  std::string head_;  // the body's start, kept in case it turns out to be a plain JSON reply
  bool done_ = false;
  bool recognised_ = false;
  std::optional<std::string> error_;
  Finish finish_ = Finish::Unknown;
  std::string finishText_;
  std::string note_;
  std::size_t contentBytes_ = 0;
  bool anyThinking_ = false;
};

CompletionStream::Finish finishFromText(std::string_view reason);

// The message inside a provider's JSON error ({"error": {"message": …}}, {"error": "…"},
// {"message": …}, {"detail": …}); empty when there is none.
std::string providerErrorMessage(std::string_view body);

}  // namespace quillora
