// The WinHTTP provider client against the scripted provider, over loopback.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <thread>

#include "ai/provider_client.h"
#include "fake_provider.h"

namespace quillora {
namespace {

using namespace std::chrono_literals;

struct Exchange {
  ProviderOutcome outcome;
  std::string body;
  std::chrono::milliseconds took{};
};

Exchange post(const std::string& url, const std::string& model, ProviderLimits limits = {},
              std::function<bool(const std::string&)> keepGoing = nullptr, Cancellation* cancel = nullptr) {
  Cancellation own;
  Exchange ex;
  auto client = makeProviderClient();
  const auto start = std::chrono::steady_clock::now();
  ex.outcome = client->post(
      {url, "sk-test-key", nlohmann::json{{"model", model}, {"stream", true}, {"messages", nlohmann::json::array()}}.dump()},
      limits,
      [&](std::string_view piece) {
        ex.body.append(piece);
        return keepGoing ? keepGoing(ex.body) : true;
      },
      cancel ? *cancel : own);
  ex.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return ex;
}

class WinHttpProvider : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(provider_.start(), 0); }
  std::string url() const { return provider_.baseUrl() + "/chat/completions"; }
  fake::FakeProvider provider_;
};

TEST_F(WinHttpProvider, StreamsTheReplyWithTheKeyAndTheJsonBody) {
  const auto ex = post(url(), "fake-plain");
  EXPECT_EQ(ex.outcome.failure, ProviderFailure::None) << ex.outcome.detail;
  EXPECT_EQ(ex.outcome.httpStatus, 200);
  EXPECT_NE(ex.outcome.contentType.find("text/event-stream"), std::string::npos) << ex.outcome.contentType;
  EXPECT_NE(ex.body.find("Hello, "), std::string::npos) << ex.body;
  EXPECT_NE(ex.body.find("[DONE]"), std::string::npos) << ex.body;
  const auto last = provider_.lastRequest();
  EXPECT_EQ(last["authorization"], "Bearer sk-test-key");
  EXPECT_EQ(last["body"]["model"], "fake-plain");
}

// A provider that never begins its reply (first-byte timeout) is left out: Wine's WinHTTP
// does not end a waiting WinHttpReceiveResponse when its handle is closed, which Windows
// documents that it does, so the exchange would last as long as the provider waits.
TEST_F(WinHttpProvider, FailuresAreToldApart) {
  struct Case {
    const char* model;
    ProviderFailure failure;
    int status;
    const char* errorBodyHas;
  };
  const Case cases[] = {
      {"fake-error-401", ProviderFailure::HttpStatus, 401, "Incorrect API key provided"},
      {"fake-error-503-html", ProviderFailure::HttpStatus, 503, "503 Service Unavailable"},
      {"fake-stall", ProviderFailure::Stalled, 200, ""},
  };
  ProviderLimits limits;
  limits.firstByte = 600ms;
  limits.stall = 600ms;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const auto ex = post(url(), c.model, limits);
    EXPECT_EQ(ex.outcome.failure, c.failure) << ex.outcome.detail;
    EXPECT_EQ(ex.outcome.httpStatus, c.status);
    EXPECT_NE(ex.outcome.errorBody.find(c.errorBodyHas), std::string::npos) << ex.outcome.errorBody;
    EXPECT_LT(ex.took, 10s);
    // Nothing of an error reply reaches the data handler, and the detail never holds the key.
    if (c.status != 200) EXPECT_EQ(ex.body, "");
    EXPECT_EQ(ex.outcome.detail.find("sk-test-key"), std::string::npos);
  }
}

// A loopback port that was bound and closed and never listened on: nothing takes it. (A
// stopped listener's port will not do under Wine, whose server keeps a listening socket
// open for as long as an accept was pending on it.)
int closedPort() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return -1;
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::closesocket(s);
  WSACleanup();
  return port;
}

TEST_F(WinHttpProvider, AClosedPortIsARefusedConnection) {
  const int port = closedPort();
  ASSERT_GT(port, 0);
  const auto ex = post("http://127.0.0.1:" + std::to_string(port) + "/v1/chat/completions", "fake-plain");
  EXPECT_EQ(ex.outcome.failure, ProviderFailure::ConnectRefused) << ex.outcome.detail;
  EXPECT_FALSE(ex.outcome.detail.empty());
}

TEST_F(WinHttpProvider, TheHandlerAndACancelStopTheTransferAtOnce) {
  const auto stopped = post(url(), "fake-slow", {}, [](const std::string& body) { return body.find("tick 3 ") == std::string::npos; });
  EXPECT_EQ(stopped.outcome.failure, ProviderFailure::Stopped);
  EXPECT_LT(stopped.took, 5s);

  Cancellation cancel;
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    cancel.cancel();
  });
  const auto cancelled = post(url(), "fake-slow", {}, nullptr, &cancel);
  canceller.join();
  EXPECT_EQ(cancelled.outcome.failure, ProviderFailure::Cancelled) << cancelled.outcome.detail;
  EXPECT_LT(cancelled.took, 5s);  // the whole script would take 20 s
  EXPECT_NE(cancelled.body.find("tick 0 "), std::string::npos);
}

}  // namespace
}  // namespace quillora
