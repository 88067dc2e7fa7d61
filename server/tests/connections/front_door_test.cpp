// Hostile bytes on the wire, as another program on this machine (or a web page through the
// browser) could send them. Every case checks the answer, that nothing sent after a refusal
// ran, and that the service still answers at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/raw_client.h"
#include "support/test_service.h"

namespace quillora::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBodyCap = 1024 * 1024;

std::string replace(std::string s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

int statusOf(const std::string& reply) {
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::stoi(reply.substr(9, 3));
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

class FrontDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    svc = std::make_unique<TestService>([](AppOptions& o) {
      o.connections.maxBodyBytes = kBodyCap;
      o.connections.requestTimeout = 800ms;
      o.connections.bodyGrace = 300ms;
      o.connections.idleTimeout = 3000ms;
    });
    host = "127.0.0.1:" + std::to_string(svc->port());
  }

  // A whole request that changes what is stored: an article titled `title`.
  std::string inner(const std::string& title) const {
    std::string body = R"({"title":")" + title + R"(","description":"","templateId":"novel"})";
    return "POST /api/documents.create HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  std::size_t articlesTitled(const std::string& title) {
    auto list = svc->call("documents.list");
    EXPECT_TRUE(list.ok()) << list.raw;
    std::size_t n = 0;
    if (list.ok())
      for (const auto& d : list.data()) n += d.value("title", "") == title;
    return n;
  }

  // The best of three: one slow answer on a busy machine is noise, three are a stall.
  double actionMs() {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      RawClient c(svc->port());
      auto t0 = Clock::now();
      c.send("POST /api/templates.list HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
      std::string reply = c.receive(5s, "}}");
      EXPECT_EQ(statusOf(reply), 200) << reply.substr(0, 300);
      best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
  }

  std::unique_ptr<TestService> svc;
  std::string host;
};

// {host} is our Host value, {inner} a request that creates an article named by the case,
// {len} that request's length.
struct Case {
  const char* what;
  std::string bytes;
  int status;         // of the first reply
  bool innerRuns;     // the request after it (or in its body) is served
};

TEST_F(FrontDoor, HostileRequestsAreRefusedAndNothingAfterThemRuns) {
  const std::string json = "Content-Type: application/json\r\n";
  std::vector<Case> cases = {
      // Refused on the head, before the body, whose bytes must never be read as a request.
      {"foreign Origin, request in the body", "POST /api/settings.update HTTP/1.1\r\nHost: {host}\r\nOrigin: http://evil.example\r\n" + json + "Content-Length: {len}\r\n\r\n{inner}", 403, false},
      {"text/plain body (a no-cors fetch)", "POST /api/settings.update HTTP/1.1\r\nHost: {host}\r\nContent-Type: text/plain\r\nContent-Length: {len}\r\n\r\n{inner}", 415, false},
      {"foreign Host", "POST /api/documents.list HTTP/1.1\r\nHost: evil.example\r\n" + json + "Content-Length: {len}\r\n\r\n{inner}", 403, false},
      {"GET on an action", "GET /api/documents.list HTTP/1.1\r\nHost: {host}\r\nContent-Length: {len}\r\n\r\n{inner}", 405, false},
      {"Content-Encoding gzip", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Encoding: gzip\r\nContent-Length: {len}\r\n\r\n{inner}", 415, false},
      {"Expect other than 100-continue", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Expect: 200-ok\r\nContent-Length: {len}\r\n\r\n{inner}", 417, false},
      // Framing two readers could disagree on.
      {"Content-Length and chunked", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n{inner}", 400, false},
      {"chunked and Content-Length", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n0\r\n\r\n{inner}", 400, false},
      {"two Content-Length", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}{inner}", 400, false},
      {"Content-Length list", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length: 2, 2\r\n\r\n{}{inner}", 400, false},
      {"signed Content-Length", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length: +2\r\n\r\n{}{inner}", 400, false},
      {"gzip transfer coding", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Transfer-Encoding: gzip\r\n\r\n{inner}", 400, false},
      {"gzip, chunked", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n{inner}", 400, false},
      {"chunked twice", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n{inner}", 400, false},
      {"bad chunk size", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n{inner}", 400, false},
      {"chunk size overflow", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n10000000000000002\r\n{}\r\n0\r\n\r\n{inner}", 400, false},
      {"obsolete line folding", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "X-Note: a\r\n b\r\nContent-Length: 2\r\n\r\n{}{inner}", 400, false},
      {"folded Content-Length", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length:\r\n 2\r\n\r\n{}{inner}", 400, false},
      {"bare CR in a header", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "X-Note: a\rb\r\nContent-Length: 2\r\n\r\n{}{inner}", 400, false},
      {"NUL in a header", std::string("POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n") + json + "X-Note: a" + std::string(1, '\0') + "b\r\nContent-Length: 2\r\n\r\n{}{inner}", 400, false},
      {"NUL in the request line", std::string("POST /api/documents.list") + std::string(1, '\0') + " HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length: 2\r\n\r\n{}{inner}", 400, false},
      {"encoded NUL in the path", "POST /api/documents.list%00 HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length: 2\r\n\r\n{}{inner}", 400, false},
      {"no Host", "POST /api/documents.list HTTP/1.1\r\n" + json + "Content-Length: 2\r\n\r\n{}{inner}", 400, false},
      {"two Host", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\nHost: {host}\r\n" + json + "Content-Length: 2\r\n\r\n{}{inner}", 400, false},
      {"HTTP/2.0 in the request line", "POST /api/documents.list HTTP/2.0\r\nHost: {host}\r\n" + json + "Content-Length: 2\r\n\r\n{}{inner}", 400, false},
      // Limits.
      {"body over the cap announced", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length: " + std::to_string(kBodyCap + 1) + "\r\n\r\n{inner}", 413, false},
      {"chunked body over the cap", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n" + [&] {
         std::string chunks;
         for (std::size_t sent = 0; sent <= kBodyCap; sent += 1000) chunks += "3e8\r\n" + std::string(1000, ' ') + "\r\n";
         return chunks;
       }() + "0\r\n\r\n{inner}", 413, false},
      {"head over the cap", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\nX-Big: " + std::string(70 * 1024, 'x') + "\r\n\r\n{inner}", 431, false},
      // Accepted, and the next request on the connection is served as usual.
      {"Range on an action", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Range: bytes=0-999999999\r\nContent-Length: 2\r\n\r\n{}{inner}", 200, true},
      {"identity Content-Encoding", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Encoding: identity\r\nContent-Length: 2\r\n\r\n{}{inner}", 200, true},
      {"chunked body", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n1\r\n{\r\n1\r\n}\r\n0\r\n\r\n{inner}", 200, true},
      {"escaped action name", "POST /api/documents%2Elist HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length: 2\r\n\r\n{}{inner}", 200, true},
      {"path that climbs out of /api/", "POST /api/../api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length: 2\r\n\r\n{}{inner}", 404, true},
      {"large body under the cap", "POST /api/documents.list HTTP/1.1\r\nHost: {host}\r\n" + json + "Content-Length: " + std::to_string(kBodyCap - 100) + "\r\n\r\n{\"x\":\"" + std::string(kBodyCap - 110, 'a') + "\"}  {inner}", 200, true},
  };

  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string title = "smuggled-" + std::to_string(n++);
    const std::string in = inner(title);
    std::string bytes = replace(replace(replace(c.bytes, "{len}", std::to_string(in.size())), "{inner}", in), "{host}", host);
    RawClient client(svc->port());
    ASSERT_TRUE(client.send(bytes));
    client.shutdownWrite();  // nothing more will come: a served request ends the exchange
    bool closed = false;
    std::string got = client.receiveUntilClosed(5s, closed);
    EXPECT_EQ(statusOf(got), c.status) << got.substr(0, 400);
    EXPECT_TRUE(closed) << "the service ends the connection";
    if (!c.innerRuns) {
      EXPECT_EQ(count(got, "HTTP/1.1 "), 1u) << "nothing after a refusal is answered: " << got.substr(0, 600);
      EXPECT_NE(got.find("Connection: close"), std::string::npos) << got.substr(0, 400);
    } else {
      EXPECT_EQ(count(got, "HTTP/1.1 "), 2u) << got.substr(0, 600);
    }
    EXPECT_EQ(articlesTitled(title), c.innerRuns ? 1u : 0u);
    EXPECT_LT(actionMs(), 50.0);
  }
}

// Parameters that would crash a reader (deep nesting) or that no store can hold (NUL, half a
// surrogate pair) are refused as bad parameters before any handler sees them.
TEST_F(FrontDoor, DeepOrBrokenTextIsABadParameter) {
  struct Bad {
    const char* what;
    const char* action;
    std::string body;
  } cases[] = {
      {"200,000 nested lists", "ai.chat", std::string(200000, '[') + std::string(200000, ']')},
      {"65 nested objects", "documents.create", [] {
         std::string s;
         for (int i = 0; i < 64; ++i) s += "{\"a\":";
         s += "{}";
         for (int i = 0; i < 64; ++i) s += "}";
         return s;
       }()},
      {"NUL in a title", "documents.create", R"({"title":"a\u0000b","description":"","templateId":"novel"})"},
      {"NUL in a key", "documents.create", R"({"title":"a","x\u0000":1,"templateId":"novel"})"},
      {"lone high surrogate", "documents.create", R"({"title":"a\ud800","description":"","templateId":"novel"})"},
      {"lone low surrogate", "paragraphDrafts.create", R"({"docId":"d","content":"\udc00x"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = svc->post(std::string("/api/") + c.action, c.body, "application/json", {{"X-Language", "en"}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body.value("errCode", ""), "BAD_PARAM") << r.raw.substr(0, 300);
    EXPECT_FALSE(r.error().empty());
  }
  // 64 levels is still a request (its handler then judges the parameters).
  std::string deep = R"({"title":"deep","description":"","templateId":"novel","x":)";
  for (int i = 0; i < 63; ++i) deep += "[";
  for (int i = 0; i < 63; ++i) deep += "]";
  deep += "}";
  auto ok = svc->post("/api/documents.create", deep, "application/json");
  EXPECT_TRUE(ok.ok()) << ok.raw;
  EXPECT_EQ(articlesTitled("deep"), 1u);
}

// Clients that stall are refused with 408 once their time is up, and the request whose body
// they never finished does not run.
TEST_F(FrontDoor, SlowHeadsAndBodiesTimeOut) {
  struct Slow {
    const char* what;
    std::string start;  // sent, then nothing
  } cases[] = {
      {"head never finished", "POST /api/documents.create HTTP/1.1\r\nHost: {host}\r\n"},
      {"body stalled", "POST /api/documents.create HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\nContent-Length: 5000\r\n\r\n{\"title\":\"slow\","},
      {"chunked body stalled", "POST /api/documents.create HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"tit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(svc->port());
    auto t0 = Clock::now();
    client.send(replace(c.start, "{host}", host));
    bool closed = false;
    std::string got = client.receiveUntilClosed(5s, closed);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    EXPECT_EQ(statusOf(got), 408) << got;
    EXPECT_TRUE(closed);
    EXPECT_LT(ms, 3000.0);
    EXPECT_EQ(articlesTitled("slow"), 0u);
  }

  // On a connection already served, the next head has its own deadline again (not the idle
  // time it waited under), and waiting past the first head's deadline is only idling.
  {
    RawClient served(svc->port());
    served.send("GET /index.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    EXPECT_EQ(statusOf(served.receive(5s, "</title>")), 200);
    std::this_thread::sleep_for(1000ms);
    auto t1 = Clock::now();
    served.send("POST /api/documents.create HTTP/1.1\r\nHost: " + host + "\r\n");
    bool closed = false;
    std::string got = served.receiveUntilClosed(5s, closed);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    EXPECT_EQ(statusOf(got), 408) << got;
    EXPECT_TRUE(closed);
    EXPECT_LT(ms, 2000.0) << "the head's own deadline, not the idle time";
  }

  // A body that trickles in above the floor (2 KB/s here) is read to its end, however long
  // it takes in all.
  RawClient steady(svc->port());
  std::string body = R"({"title":"steady","description":"","templateId":"novel","pad":")" + std::string(3000, 'x') + "\"}";
  steady.send("POST /api/documents.create HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n");
  for (std::size_t at = 0; at < body.size(); at += 300) {
    std::this_thread::sleep_for(150ms);
    steady.send(body.substr(at, 300));
  }
  std::string reply = steady.receive(5s, "}}");
  EXPECT_EQ(statusOf(reply), 200) << reply;
  EXPECT_EQ(articlesTitled("steady"), 1u);
}

// A client that asks first is told to go on at once, and then served.
TEST_F(FrontDoor, ExpectContinueIsAnsweredBeforeTheBody) {
  RawClient client(svc->port());
  std::string body = R"({"title":"asked first","description":"","templateId":"novel"})";
  client.send("POST /api/documents.create HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n");
  std::string interim = client.receive(2s, "\r\n\r\n");
  EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
  client.send(body);
  std::string reply = client.receive(5s, "}}");
  EXPECT_EQ(statusOf(reply), 200) << reply;
  EXPECT_EQ(articlesTitled("asked first"), 1u);

  // Refused on its head: the refusal comes instead, and the body is never read.
  RawClient refused(svc->port());
  refused.send("POST /api/documents.create HTTP/1.1\r\nHost: evil.example\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: 10\r\n\r\n");
  bool closed = false;
  std::string got = refused.receiveUntilClosed(3s, closed);
  EXPECT_EQ(statusOf(got), 403) << got;
  EXPECT_TRUE(closed);
}

// The client's files ignore ranges (a whole 200), and HEAD gets the length without the body.
TEST_F(FrontDoor, StaticFilesIgnoreRangesAndAnswerHead) {
  for (const char* range : {"bytes=0-3", "bytes=999999-", "bytes=0-999999999"}) {
    RawClient c(svc->port());
    c.send("GET /index.html HTTP/1.1\r\nHost: " + host + "\r\nRange: " + range + "\r\nConnection: close\r\n\r\n");
    bool closed = false;
    std::string got = c.receiveUntilClosed(3s, closed);
    EXPECT_EQ(statusOf(got), 200) << range;
    EXPECT_NE(got.find("<title>澄墨轩</title>"), std::string::npos) << range;
  }
  RawClient head(svc->port());
  head.send("HEAD /index.html HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
  bool closed = false;
  std::string got = head.receiveUntilClosed(3s, closed);
  EXPECT_EQ(statusOf(got), 200);
  const std::string page = "<!doctype html><title>澄墨轩</title>";  // as the test service writes it
  EXPECT_NE(got.find("Content-Length: " + std::to_string(page.size())), std::string::npos) << got;
  EXPECT_EQ(got.find("<title>"), std::string::npos);
}

// With every place taken, a new client is still served: the connection that has waited
// longest without a request makes room, never the newcomer.
TEST(FrontDoorCap, TheOldestIdleConnectionMakesRoom) {
  TestService svc([](AppOptions& o) { o.connections.maxConnections = 16; });
  std::vector<RawClient> idle;
  for (int i = 0; i < 16; ++i) {
    idle.emplace_back(svc.port());
    std::this_thread::sleep_for(5ms);  // a clear order of arrival
  }
  std::this_thread::sleep_for(100ms);
  RawClient late(svc.port());
  late.send("POST /api/templates.list HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(svc.port()) +
            "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
  std::string reply = late.receive(3s, "}}");
  EXPECT_EQ(statusOf(reply), 200) << reply.substr(0, 200);
  EXPECT_TRUE(idle.front().closedByPeer(2s)) << "the oldest idle connection is closed";
  EXPECT_FALSE(idle.back().closedByPeer(100ms)) << "a younger one stays";
}

}  // namespace
}  // namespace quillora::test
