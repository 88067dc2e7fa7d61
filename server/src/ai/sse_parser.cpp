/*
 * Turns a text/event-stream arriving in arbitrary pieces into event data. feed holds back the
 * first bytes until it can tell whether they begin a byte-order mark, then scans for LF, CR or CR
 * LF and passes each finished line to line(). line() gathers data fields and calls the callback on
 * a blank line. partial_ carries an unfinished line from one feed to the next, and lastWasCr_
 * carries a CR across pieces so that its LF is not taken for a second, empty line.
 */
#include "ai/sse_parser.h"

namespace quillora {

void SseParser::feed(std::string_view bytes) {
  if (!started_) {
    // The byte-order mark may itself arrive split; wait until three bytes are there.
    partial_.append(bytes);
    // A first piece of one or two bytes that match the start of the mark waits here. Any other
    // start is parsed at once.
    if (partial_.size() < 3 && std::string_view("\xEF\xBB\xBF").substr(0, partial_.size()) == partial_) return;
    started_ = true;
    if (partial_.rfind("\xEF\xBB\xBF", 0) == 0) partial_.erase(0, 3);
    std::string pending;
    pending.swap(partial_);
    // This recursion runs only once: started_ is now set, so the buffered bytes go through the
    // line scan below.
    feed(pending);
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char ch = bytes[i];
    if (ch != '\n' && ch != '\r') {
      lastWasCr_ = false;
      continue;
    }
    if (ch == '\n' && lastWasCr_) {
      // The LF of a CR LF whose CR ended the previous piece or line.
      lastWasCr_ = false;
      start = i + 1;
      continue;
    }
    lastWasCr_ = ch == '\r';
    if (partial_.empty()) {
      // With nothing left over from earlier pieces, the line is a view into `bytes` and is never
      // copied.
      line(bytes.substr(start, i - start));
    } else {
      partial_.append(bytes.substr(start, i - start));
      std::string l;
      l.swap(partial_);
      line(l);
    }
    start = i + 1;
  }
  partial_.append(bytes.substr(start));
}

void SseParser::line(std::string_view l) {
  if (l.empty()) {
    if (hasData_) {
      std::string d;
      d.swap(data_);
      hasData_ = false;
      onEvent_(d);
    }
    return;
  }
  sawField_ = true;
  if (l.front() == ':') return;
  std::string_view field = l, value;
  if (auto colon = l.find(':'); colon != std::string_view::npos) {
    field = l.substr(0, colon);
    value = l.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  }
  if (field != "data") return;
  if (hasData_) data_.push_back('\n');
  data_.append(value);
  hasData_ = true;
}

}  // namespace quillora
