#include <gtest/gtest.h>

#include "http/request_framing.h"

namespace quillora {
namespace {

TEST(RequestFraming, FieldsThatCouldFrameABodyTwoWaysAreFaults) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> fields;
    std::optional<FramingFault> fault;
  } cases[] = {
      {"no body", {{"Host", "h"}}, std::nullopt},
      {"one length", {{"Content-Length", "12"}}, std::nullopt},
      {"length with spaces", {{"Content-Length", " 12 "}}, std::nullopt},
      {"chunked", {{"Transfer-Encoding", "Chunked"}}, std::nullopt},
      {"two lengths", {{"Content-Length", "1"}, {"content-length", "1"}}, FramingFault::SeveralLengths},
      {"length list", {{"Content-Length", "1,1"}}, FramingFault::SeveralLengths},
      {"signed length", {{"Content-Length", "+1"}}, FramingFault::BadLength},
      {"hex length", {{"Content-Length", "0x10"}}, FramingFault::BadLength},
      {"empty length", {{"Content-Length", ""}}, FramingFault::BadLength},
      {"length and chunked", {{"Content-Length", "3"}, {"Transfer-Encoding", "chunked"}}, FramingFault::LengthAndChunked},
      {"gzip", {{"Transfer-Encoding", "gzip"}}, FramingFault::UnknownTransferCoding},
      {"gzip then chunked", {{"Transfer-Encoding", "gzip, chunked"}}, FramingFault::UnknownTransferCoding},
      {"chunked twice", {{"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}}, FramingFault::UnknownTransferCoding},
  };
  for (const auto& c : cases) {
    HttpHeaders h;
    for (const auto& [n, v] : c.fields) h.add(n, v);
    EXPECT_EQ(checkFramingFields(h), c.fault) << c.what;
  }
}

TEST(RequestFraming, RawHeadsWithFoldsOrStrayControlsAreFaults) {
  struct Case {
    std::string head;
    std::optional<FramingFault> fault;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: h\r\n\r\n", std::nullopt},
      {"GET / HTTP/1.1\r\nX: a\tb\r\n\r\n", std::nullopt},
      {"GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", FramingFault::ObsoleteFold},
      {"GET / HTTP/1.1\r\nX: a\r\n\tb\r\n\r\n", FramingFault::ObsoleteFold},
      {"GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", FramingFault::ControlCharacter},
      {std::string("GET / HTTP/1.1\r\nX: a") + '\0' + "\r\n\r\n", FramingFault::ControlCharacter},
  };
  for (const auto& c : cases) EXPECT_EQ(checkRawHead(c.head), c.fault) << c.head;
}

TEST(RequestFraming, TargetsAreDecodedOrRefused) {
  struct Case {
    const char* target;
    std::optional<std::string> path;
    std::string query;
  } cases[] = {
      {"/api/ai.chat", "/api/ai.chat", ""},
      {"/api/ai%2Echat", "/api/ai.chat", ""},
      {"/api/ai%2echat?x=%2F", "/api/ai.chat", "x=%2F"},
      {"/%E6%BE%84.html", "/\xE6\xBE\x84.html", ""},
      {"/a%2F..%2Fb", "/a/../b", ""},
      {"/a%00b", std::nullopt, ""},
      {"/a%0d%0aX:1", std::nullopt, ""},
      {"/a%zz", std::nullopt, ""},
      {"/a%4", std::nullopt, ""},
      {"/a%", std::nullopt, ""},
      {"http://evil.example/api/x", std::nullopt, ""},
      {"*", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto got = decodeTarget(c.target);
    ASSERT_EQ(got.has_value(), c.path.has_value()) << c.target;
    if (got) {
      EXPECT_EQ(got->path, *c.path) << c.target;
      EXPECT_EQ(got->query, c.query) << c.target;
    }
  }
}

}  // namespace
}  // namespace quillora
