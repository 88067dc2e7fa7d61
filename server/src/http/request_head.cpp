/*
 * Decides from the bytes received so far whether a request can go to a worker. The head must end
 * within maxHead, and a body announced by Content-Length of at most maxPrereadBody bytes must have
 * fully arrived. The request target's path is also extracted for the caller.
 */
#include "http/request_head.h"

#include <optional>

#include "text/ascii_text.h"

namespace quillora {

namespace {

// A length we can wait for, or nothing when the body is chunked, absent or malformed (the
// library then answers the request itself).
std::optional<std::size_t> announcedLength(std::string_view headers) {
  std::optional<std::size_t> length;
  while (!headers.empty()) {
    std::size_t eol = headers.find("\r\n");
    std::string_view line = headers.substr(0, eol);
    headers.remove_prefix(eol == std::string_view::npos ? headers.size() : eol + 2);
    // Any Transfer-Encoding line ends the search with no length, which leaves the body to the
    // worker.
    if (ascii::startsWithNoCase(line, "transfer-encoding:")) return std::nullopt;
    if (!ascii::startsWithNoCase(line, "content-length:")) continue;
    std::string_view v = ascii::trim(line.substr(15));
    // At most 12 digits keeps n below 10^12, so the accumulation cannot overflow size_t.
    if (v.empty() || v.size() > 12) return std::nullopt;
    std::size_t n = 0;
    for (char c : v) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    // Repeated Content-Length lines that agree count as one; lines that disagree give no length.
    if (length && *length != n) return std::nullopt;
    length = n;
  }
  return length;
}

}  // namespace

RequestHeadScan scanRequestHead(std::string_view received, std::size_t maxHead, std::size_t maxPrereadBody) {
  RequestHeadScan scan;
  std::size_t end = received.find("\r\n\r\n");
  // TooLarge is reported only once at least maxHead bytes have arrived; before that the head is
  // still Incomplete.
  if (end == std::string_view::npos || end + 4 > maxHead) {
    scan.state = received.size() >= maxHead ? RequestHeadScan::State::TooLarge : RequestHeadScan::State::Incomplete;
    return scan;
  }
  std::string_view head = received.substr(0, end + 2);
  std::size_t eol = head.find("\r\n");
  std::string_view requestLine = head.substr(0, eol);
  std::size_t sp1 = requestLine.find(' ');
  if (sp1 != std::string_view::npos) {
    std::string_view target = requestLine.substr(sp1 + 1);
    target = target.substr(0, target.find(' '));
    scan.path = std::string(target.substr(0, target.find('?')));
  }
  std::optional<std::size_t> body = announcedLength(head.substr(eol + 2));
  // Example: the head ends at 100 and announces 50 bytes, so 154 bytes are needed; with fewer, the
  // state stays Incomplete. A body over maxPrereadBody is Ready at once.
  if (body && *body <= maxPrereadBody && received.size() < end + 4 + *body) return scan;
  scan.state = RequestHeadScan::State::Ready;
  return scan;
}

}  // namespace quillora
