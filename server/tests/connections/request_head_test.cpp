#include <gtest/gtest.h>

#include "http/request_head.h"

namespace quillora {
namespace {

using State = RequestHeadScan::State;

TEST(RequestHead, WaitsForTheWholeHeadAndSmallBodies) {
  struct Case {
    const char* what;
    std::string bytes;
    State state;
    const char* path;
  };
  const std::string head = "POST /api/documents.list?x=1 HTTP/1.1\r\nHost: a\r\n";
  const Case cases[] = {
      {"nothing yet", "", State::Incomplete, ""},
      {"head cut in a header", head, State::Incomplete, ""},
      {"head ends on a lone LF", head + "\n", State::Incomplete, ""},
      {"head without a body", head + "\r\n", State::Ready, "/api/documents.list"},
      {"body still coming", head + "Content-Length: 10\r\n\r\n{\"a\":", State::Incomplete, ""},
      {"body arrived", head + "content-length: 10\r\n\r\n{\"a\":\"bc\"}", State::Ready, "/api/documents.list"},
      {"body and the next request", head + "Content-Length:2\r\n\r\n{}GET / HTTP/1.1\r\n", State::Ready,
       "/api/documents.list"},
      {"body over the pre-read cap goes to the worker", head + "Content-Length: 5000\r\n\r\n", State::Ready,
       "/api/documents.list"},
      {"chunked body goes to the worker", head + "Transfer-Encoding: chunked\r\nContent-Length: 10\r\n\r\n", State::Ready,
       "/api/documents.list"},
      {"malformed length is left to the library", head + "Content-Length: ten\r\n\r\n", State::Ready,
       "/api/documents.list"},
      {"two lengths that disagree", head + "Content-Length: 10\r\nContent-Length: 20\r\n\r\n", State::Ready,
       "/api/documents.list"},
      {"head over the cap", head + std::string(3000, 'x'), State::TooLarge, ""},
      {"complete head beyond the cap", head + "X: " + std::string(3000, 'x') + "\r\n\r\n", State::TooLarge, ""},
      {"request line without a target", "GARBAGE\r\n\r\n", State::Ready, ""},
  };
  for (const auto& c : cases) {
    RequestHeadScan scan = scanRequestHead(c.bytes, 2048, 1024);
    EXPECT_EQ(scan.state, c.state) << c.what;
    if (c.state == State::Ready) EXPECT_EQ(scan.path, c.path) << c.what;
  }
}

}  // namespace
}  // namespace quillora
