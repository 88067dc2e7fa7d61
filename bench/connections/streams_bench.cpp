// What many streams and many idle or slow clients cost the writer's own requests:
// paragraphDrafts.list on one reused connection, timed alone, while 40 chats stream, and
// while 64 idle and 16 slow-header connections stay open as well.
//
//   quillora-connections-bench [calls]     (default 2000 calls per phase)

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "chat_client.h"
#include "fake_provider.h"
#include "support/test_service.h"

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Units follow the samples: milliseconds in this benchmark.
struct Figures {
  double p50, p99, max;
};

// Needs at least one sample. Each percentile's index is the fraction times the count, capped at
// the last element; with 2000 samples, p99 reads index 1980.
Figures figures(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
  return {at(0.50), at(0.99), v.back()};
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

// Reuses one handle, and so one connection, for every call, with a 30 s cap on each. failures is
// incremented, never reset here, for a curl error or any status other than 200. Failed calls are
// still timed.
std::vector<double> timeList(int port, const json& params, int count, int& failures) {
  CURL* easy = curl_easy_init();
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/paragraphDrafts.list";
  std::string body = params.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 30000L);
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    auto t0 = Clock::now();
    long status = 0;
    CURLcode rc = curl_easy_perform(easy);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK || status != 200) ++failures;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return ms;
}

// Opens a plain loopback TCP connection and hands the descriptor to the caller, who must close it.
int connectTo(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

void print(const char* what, const Figures& f, int failures) {
  std::printf("  %-52s p50 %7.2f ms   p99 %7.2f ms   max %7.2f ms   failed %d\n", what, f.p50, f.p99, f.max, failures);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillora;
  // The per-phase call count comes from the first argument, parsed with atoi.
  const int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  fake::FakeProvider provider;
  provider.start();
  test::TestService svc;
  // 40 streams of 200 events a second each: a busy but real rate for fast models.
  svc.call("settings.update", {{"apiBaseUrl", provider.baseUrl()}, {"model", "fake-bench-100000-5000"}});
  auto tree = svc.makeTree("bench");
  json para = {{"docId", tree.docId}, {"chapterId", tree.chapterId}, {"paragraphId", tree.paragraphId}};
  for (int i = 0; i < 20; ++i) {
    json v = para;
    v["content"] = "第 " + std::to_string(i) + " 版：" + std::string(800, 'x');
    svc.call("paragraphDrafts.create", v);
  }
  json listParams = para;
  listParams["limit"] = 6;
  std::string convId = svc.call("conversations.create", {{"docId", tree.docId}, {"type", "casual"}, {"parentId", tree.docId}}).data()["id"];

  std::printf("paragraphDrafts.list (limit 6, 20 versions), %d calls per phase on one connection\n", calls);
  int failures = 0;
  timeList(svc.port(), listParams, 200, failures);  // warm up
  // The warm-up's failures are discarded so only measured calls count.
  failures = 0;
  auto alone = figures(timeList(svc.port(), listParams, calls, failures));
  print("alone", alone, failures);

  std::vector<std::thread> chats;
  std::atomic<int> events{0}, running{0};
  std::vector<json> requests;
  for (int i = 0; i < 40; ++i) {
    std::string turnId = svc.call("turns.create", {{"docId", tree.docId}, {"convId", convId}, {"question", "q"}}).data()["id"];
    requests.push_back({{"docId", tree.docId}, {"convId", convId}, {"turnId", turnId},
                        {"messages", {{{"role", "user"}, {"content", "q"}}}}, {"reviewType", "casual"}});
  }
  for (const auto& req : requests)
    chats.emplace_back([&, req] {
      bool counted = false;
      test::postChat(svc.port(), req, [&](const json&) {
        if (!counted) ++running;
        counted = true;
        ++events;
        return true;
      });
    });
  // Waits at most 30 s for all 40 chats to start, then measures anyway; the printed count shows
  // how many made it.
  auto waitUntil = Clock::now() + std::chrono::seconds(30);
  while (running < 40 && Clock::now() < waitUntil) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::printf("  (%d of 40 chats streaming)\n", running.load());

  int before = events;
  auto t0 = Clock::now();
  failures = 0;
  auto busy = figures(timeList(svc.port(), listParams, calls, failures));
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  print("while 40 chats stream", busy, failures);
  std::printf("  (%.0f events/s reached the chat clients meanwhile)\n", (events - before) / seconds);

  std::vector<int> idle, slow;
  // These 64 connections send nothing and stay open.
  for (int i = 0; i < 64; ++i) idle.push_back(connectTo(svc.port()));
  for (int i = 0; i < 16; ++i) {
    slow.push_back(connectTo(svc.port()));
    // A request line and a Host header with no blank line after them, so the header block never
    // ends.
    std::string start = "POST /api/documents.list HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(svc.port()) + "\r\n";
    ::send(slow.back(), start.data(), start.size(), MSG_NOSIGNAL);
  }
  std::atomic<bool> stop{false};
  // Every 100 ms, one more header byte goes to each slow connection, so none of them falls silent.
  std::thread trickle([&] {
    while (!stop) {
      for (int fd : slow) ::send(fd, "x", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  failures = 0;
  auto crowded = figures(timeList(svc.port(), listParams, calls, failures));
  print("40 chats + 64 idle + 16 slow-header connections", crowded, failures);
  // The trickle thread is stopped and joined before the sockets it writes to are closed.
  stop = true;
  trickle.join();
  for (int fd : idle) ::close(fd);
  for (int fd : slow) ::close(fd);

  for (const auto& req : requests)
    svc.call("ai.cancel", {{"docId", req["docId"]}, {"convId", req["convId"]}, {"turnId", req["turnId"]}});
  for (auto& c : chats) c.join();
  // The exit status depends only on the p99 while 40 chats stream: under 10 ms gives 0. The
  // crowded phase is printed but never fails the run.
  return busy.p99 < 10.0 ? 0 : 1;
}
