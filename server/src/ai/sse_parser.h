#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace quillora {

// An incremental reader of the text/event-stream format: feed it bytes as they arrive, in
// pieces of any size, and it hands over each complete event's data. Lines end at LF, CR or
// CR LF (also when the CR and the LF arrive in different pieces); a leading byte-order mark is
// dropped; comments and the event/id/retry fields are accepted and ignored; an event without a
// data line is not delivered.
class SseParser {
 public:
  using OnEvent = std::function<void(std::string_view data)>;
  explicit SseParser(OnEvent onEvent) : onEvent_(std::move(onEvent)) {}

  void feed(std::string_view bytes);
  // Whether any line at all has been seen (tells an event stream from, say, an HTML page).
  bool sawField() const { return sawField_; }

 private:
  void line(std::string_view l);

  OnEvent onEvent_;
  std::string partial_;
  std::string data_;
  bool hasData_ = false;
  bool sawField_ = false;
  bool started_ = false;
  bool lastWasCr_ = false;
};

}  // namespace quillora
