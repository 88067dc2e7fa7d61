// What the service adds to a streamed answer, and what streams cost the rest of the service.
//
// 1. Added latency: the fake provider writes 10000 events whose content is the time of
//    writing (steady clock). The same stream is read once straight from the provider and once
//    through the service's ai.chat; the difference between the two is the service's share.
// 2. Action latency under load: paragraphDrafts.list timed alone, then while 8 chats stream.
//
// Everything runs in this one process on loopback, so the clocks agree.

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "ai/sse_parser.h"
#include "chat_client.h"
#include "fake_provider.h"
#include "support/test_service.h"

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Receipt times come from the same steady clock the provider stamps into each event, so
// subtracting them gives transit time in nanoseconds.
long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Units follow the samples passed to figures: microseconds in this benchmark.
struct Figures {
  double p50, p99, max;
};

// Takes the samples by value so sorting leaves the caller's vector alone; needs at least one
// sample. The index is q times the count, capped at the last element: with 10000 samples, p50
// reads index 5000 and p99 reads index 9900.
Figures figures(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
  return {at(0.50), at(0.99), v.back()};
}

// Each content is "<ns>;" — one per event, but read all stamps in case two share an event.
void stamps(const std::string& content, long long receivedNs, std::vector<double>& out) {
  // Each piece before a ';' is a write time; the receipt time minus it, divided by 1000, is a
  // latency in microseconds. For example, "1000000;1500000;" received at 2000000 adds 1000 and
  // 500. Text after the last ';', or text with no ';', adds nothing.
  std::size_t start = 0;
  for (auto end = content.find(';'); end != std::string::npos; start = end + 1, end = content.find(';', start))
    out.push_back((receivedNs - std::stoll(content.substr(start, end - start))) / 1000.0);
}

// curl write callback. Returning the full byte count tells curl the chunk was consumed; any
// smaller number would make curl abort the transfer.
size_t feedParser(char* data, size_t size, size_t n, void* parser) {
  static_cast<quillora::SseParser*>(parser)->feed(std::string_view(data, size * n));
  return size * n;
}

// Posts a streaming chat request straight to the provider, bypassing the service, and returns one
// latency per stamp found.
std::vector<double> readDirect(const std::string& baseUrl, const std::string& model) {
  std::vector<double> us;
  quillora::SseParser parser([&](std::string_view d) {
    // Taken before the JSON is parsed, so parse time is not counted in this path.
    long long t = nowNs();
    json ev = json::parse(d, nullptr, false);
    // Payloads that are not JSON objects are skipped, because parse was called without exceptions.
    // An event with no content field yields an empty string, which adds no stamps.
    if (ev.is_object()) stamps(ev["choices"][0]["delta"].value("content", ""), t, us);
  });
  CURL* easy = curl_easy_init();
  std::string url = baseUrl + "/chat/completions";
  std::string body = json{{"model", model}, {"stream", true}, {"messages", json::array()}}.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, feedParser);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &parser);
  // Turns off Nagle's algorithm on this client socket.
  curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_perform(easy);
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return us;
}

// Only the timing and status of each call matter, so the response body is dropped.
size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

// One reused connection, as the page's own requests would use.
std::vector<double> timeAction(int port, const json& params, int count) {
  // A single easy handle is reused for every call so curl can keep the one connection open. A
  // failed call is still timed and kept in the results; it is only reported on stderr.
  CURL* easy = curl_easy_init();
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/paragraphDrafts.list";
  std::string body = params.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
  std::vector<double> us;
  for (int i = 0; i < count; ++i) {
    auto t0 = Clock::now();
    long status = 0;
    if (curl_easy_perform(easy) != CURLE_OK) std::fprintf(stderr, "paragraphDrafts.list failed\n");
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    // The status is read after the clock stops, so the lookup is not part of the measured time.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) std::fprintf(stderr, "paragraphDrafts.list answered %ld\n", status);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return us;
}

void print(const char* what, const Figures& f) {
  std::printf("  %-44s p50 %8.1f us   p99 %8.1f us   max %8.1f us\n", what, f.p50, f.p99, f.max);
}

}  // namespace

int main() {
  using namespace quillora;
  // Line buffering makes each result line appear as soon as it is printed, even when output is
  // piped.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Must run before any easy handle is created and before the chat threads start.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  fake::FakeProvider provider;
  provider.start();
  test::TestService svc;
  svc.call("settings.update", {{"apiBaseUrl", provider.baseUrl()}, {"model", "fake-bench-10000-200"}});
  auto tree = svc.makeTree("bench");
  json para = {{"docId", tree.docId}, {"chapterId", tree.chapterId}, {"paragraphId", tree.paragraphId}};
  // Twenty drafts of a bit over 800 bytes each give list more rows than its limit of 6.
  for (int i = 0; i < 20; ++i) {
    json v = para;
    v["content"] = "第 " + std::to_string(i) + " 版：" + std::string(800, 'x');
    svc.call("paragraphDrafts.create", v);
  }
  std::string convId = svc.call("conversations.create", {{"docId", tree.docId}, {"type", "casual"}, {"parentId", tree.docId}}).data()["id"];
  // Every call creates a new turn in the shared conversation, so each chat request gets its own
  // turnId.
  auto chatRequest = [&] {
    std::string turnId = svc.call("turns.create", {{"docId", tree.docId}, {"convId", convId}, {"question", "q"}}).data()["id"];
    return json{{"docId", tree.docId}, {"convId", convId}, {"turnId", turnId},
                {"messages", {{{"role", "user"}, {"content", "q"}}}}, {"reviewType", "casual"}};
  };

  std::printf("ai.chat added latency, 10000 events 200 us apart (provider write -> client parse)\n");
  // The short run's results are discarded; it only warms up the connection and the provider.
  readDirect(provider.baseUrl(), "fake-bench-500-200");  // warm up
  Figures direct = figures(readDirect(provider.baseUrl(), "fake-bench-10000-200"));
  std::vector<double> through;
  test::ChatReply reply = test::postChat(svc.port(), chatRequest(), [&](const json& ev) {
    stamps(ev.value("content", ""), nowNs(), through);
    return true;
  });
  Figures via = figures(through);
  print("straight from the provider", direct);
  print("through the service", via);
  // This is a difference of percentiles, not a percentile of per-event differences.
  std::printf("  %-44s p50 %8.1f us   p99 %8.1f us   (%zu events, done=%d)\n", "added by the service", via.p50 - direct.p50,
              via.p99 - direct.p99, through.size(), reply.done ? 1 : 0);

  std::printf("\nparagraphDrafts.list (limit 6, 20 versions), 2000 calls on one connection\n");
  json listParams = para;
  listParams["limit"] = 6;
  Figures idle = figures(timeAction(svc.port(), listParams, 2000));
  print("no chat streaming", idle);
  // A fast real model streams about 100 pieces a second; 200 is a busy case, 4000 a stress case.
  for (int gapUs : {5000, 250}) {
    const int perStream = gapUs == 5000 ? 3000 : 40000;
    // Only the model changes; the provider address set earlier stays.
    svc.call("settings.update", {{"model", "fake-bench-" + std::to_string(perStream) + "-" + std::to_string(gapUs)}});
    std::vector<std::thread> chats;
    std::atomic<int> streamed{0};
    std::vector<json> requests;
    // All turns are created on this thread before any stream starts.
    for (int i = 0; i < 8; ++i) requests.push_back(chatRequest());
    for (const auto& req : requests)
      chats.emplace_back([&, req] {
        test::postChat(svc.port(), req, [&](const json&) {
          ++streamed;
          return true;
        });
      });
    while (streamed < 80) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Timing starts only after at least 80 events have arrived in total, so the streams are
    // already flowing.
    int before = streamed;
    auto t0 = Clock::now();
    Figures busy = figures(timeAction(svc.port(), listParams, 2000));
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::string label = "8 chats streaming, " + std::to_string(1000000 / gapUs) + " events/s each";
    print(label.c_str(), busy);
    std::printf("  (%.0f events/s reached the chat clients meanwhile)\n", (streamed - before) / seconds);
    // Each turn is cancelled before joining; join then waits for every postChat call to return.
    for (const auto& req : requests)
      svc.call("ai.cancel", {{"docId", req["docId"]}, {"convId", req["convId"]}, {"turnId", req["turnId"]}});
    for (auto& c : chats) c.join();
  }
  return 0;
}
