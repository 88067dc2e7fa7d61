#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "chat_client.h"
#include "fake_provider.h"
#include "support/raw_client.h"
#include "support/test_service.h"

namespace quillora::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string request(int port, const std::string& action, const std::string& body) {
  return "POST /api/" + action + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

class ConnectionLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUILLORA_AI_FIRST_BYTE_TIMEOUT_MS", "5000", 1);
    ASSERT_GT(provider.start(), 0);
    svc = std::make_unique<TestService>([](AppOptions& o) {
      o.streamWorkers = 2;
      o.connections.requestTimeout = 1500ms;
      o.connections.idleTimeout = 3000ms;
    });
    ASSERT_TRUE(svc->call("settings.update", {{"apiBaseUrl", provider.baseUrl()}, {"model", "fake-slow"}}).ok());
    tree = svc->makeTree();
    listBody = nlohmann::json{{"docId", tree.docId}, {"chapterId", tree.chapterId}, {"paragraphId", tree.paragraphId}, {"limit", 6}}.dump();
    convId = svc->call("conversations.create", {{"docId", tree.docId}, {"type", "casual"}, {"parentId", tree.docId}}).data()["id"];
  }
  void TearDown() override {
    svc.reset();
    provider.stop();
  }

  nlohmann::json chatRequest() {
    std::string turnId = svc->call("turns.create", {{"docId", tree.docId}, {"convId", convId}, {"question", "q"}}).data()["id"];
    return {{"docId", tree.docId}, {"convId", convId}, {"turnId", turnId},
            {"messages", {{{"role", "user"}, {"content", "q"}}}}, {"reviewType", "casual"}};
  }
  void cancel(const nlohmann::json& req) {
    svc->call("ai.cancel", {{"docId", req["docId"]}, {"convId", req["convId"]}, {"turnId", req["turnId"]}});
  }
  // One paragraphDrafts.list on a connection of its own; the time to the whole reply.
  double timedList() {
    RawClient c(svc->port());
    auto t0 = Clock::now();
    c.send(request(svc->port(), "paragraphDrafts.list", listBody));
    std::string reply = c.receive(5s, "]}");
    double ms = msSince(t0);
    EXPECT_NE(reply.find("HTTP/1.1 200"), std::string::npos) << reply;
    return ms;
  }

  fake::FakeProvider provider;
  std::unique_ptr<TestService> svc;
  TestService::Tree tree;
  std::string listBody, convId;
};

// Idle and slow clients must not keep the page's own requests waiting: every client shares
// 127.0.0.1, so they cannot be told apart by address.
TEST_F(ConnectionLimits, IdleAndSlowHeaderClientsDoNotDelayActions) {
  std::vector<RawClient> idle, slow;
  for (int i = 0; i < 64; ++i) idle.emplace_back(svc->port());
  for (int i = 0; i < 16; ++i) {
    slow.emplace_back(svc->port());
    slow.back().send("POST /api/documents.list HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(svc->port()) + "\r\n");
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (int i = 0; !done; ++i) {
      for (auto& c : slow) c.send(i % 2 ? "X" : "-");
      std::this_thread::sleep_for(50ms);
    }
  });
  std::this_thread::sleep_for(100ms);

  auto chat = startChat(svc->port(), chatRequest());
  EXPECT_TRUE(chat.started) << "a chat stream must still start";
  std::vector<double> times;
  for (int i = 0; i < 7; ++i) times.push_back(timedList());
  std::sort(times.begin(), times.end());
  // Held behind a slow client, an action would wait out its 1.5 s request limit.
  EXPECT_LT(times[times.size() / 2], 750.0) << "median of 7";
  EXPECT_LT(times.back(), 1500.0);

  // Past their time limits the service closes the slow clients and the idle ones.
  // A head still arriving after the request limit is refused, and its connection ends.
  bool closed = false;
  std::string late = slow.front().receiveUntilClosed(3s, closed);
  EXPECT_EQ(late.rfind("HTTP/1.1 408", 0), 0u) << late;
  EXPECT_TRUE(closed);
  EXPECT_TRUE(idle.front().closedByPeer(4s)) << "a connection idle past the keep-alive limit";
  done = true;
  trickle.join();
  svc->call("ai.cancel", {{"docId", tree.docId}, {"convId", convId}});
  chat.reply.wait_for(10s);
}

// Requests sent back to back in one write, and a body that arrives after its head, are each
// answered once and in order on the same connection.
TEST_F(ConnectionLimits, PipelinedAndSplitRequestsAreAnsweredInOrder) {
  RawClient c(svc->port());
  c.send(request(svc->port(), "documents.list", "{}") + request(svc->port(), "paragraphDrafts.list", listBody));
  std::string both;
  for (auto end = Clock::now() + 5s; count(both, "HTTP/1.1 200") < 2 && Clock::now() < end;) both += c.receive(100ms);
  both += c.receive(100ms);  // nothing more may follow
  EXPECT_EQ(count(both, "HTTP/1.1 200"), 2u) << both;

  std::string split = request(svc->port(), "paragraphDrafts.list", listBody);
  std::size_t headEnd = split.find("\r\n\r\n") + 4;
  c.send(split.substr(0, headEnd));
  std::this_thread::sleep_for(150ms);
  c.send(split.substr(headEnd));
  std::string reply = c.receive(5s, "]}");
  EXPECT_NE(reply.find("HTTP/1.1 200"), std::string::npos) << reply;
  EXPECT_NE(reply.find("\"success\":true"), std::string::npos) << reply;

  RawClient huge(svc->port());
  huge.send("GET / HTTP/1.1\r\nX: " + std::string(80 * 1024, 'x'));
  bool closed = false;
  std::string refused = huge.receiveUntilClosed(3s, closed);
  EXPECT_EQ(refused.rfind("HTTP/1.1 431", 0), 0u) << "a head past the size cap is refused: " << refused.substr(0, 200);
  EXPECT_TRUE(closed);
}

// Streams run on workers of their own: with every stream worker taken, actions still answer
// at once and a further stream is refused with a message, not left waiting.
TEST_F(ConnectionLimits, StreamsBeyondTheirWorkersAreRefusedAndActionsStillAnswer) {
  auto first = chatRequest(), second = chatRequest();
  auto a = startChat(svc->port(), first);
  auto b = startChat(svc->port(), second);
  ASSERT_TRUE(a.started && b.started);

  double ms = timedList();
  EXPECT_LT(ms, 5000.0) << "without a worker it would wait out a 20 s answer";
  ChatReply refused = postChat(svc->port(), chatRequest(), {}, "en");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.envelope.value("errCode", ""), "TOO_MANY_STREAMS") << refused.envelope.dump();
  EXPECT_NE(refused.envelope.value("error", "").find("Too many AI answers"), std::string::npos);

  cancel(first);
  EXPECT_EQ(a.reply.wait_for(10s), std::future_status::ready);
  // A worker is free again: the next stream runs.
  auto c = chatRequest();
  auto again = startChat(svc->port(), c);
  EXPECT_TRUE(again.started);
  cancel(second);
  cancel(c);
  b.reply.wait_for(10s);
  again.reply.wait_for(10s);
}

}  // namespace
}  // namespace quillora::test
