#pragma once
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "novel_script.h"

#include "http/http_listener.h"
#include "http/worker_pool.h"

namespace quillora::fake {

// A small OpenAI-compatible provider that plays scripted replies; the model name of the
// request picks the script (see main.cpp for the list).
class FakeProvider : private HttpHandler {
 public:
  FakeProvider();
  ~FakeProvider() override;

  // Listens on 127.0.0.1 (port 0: any free port) in a thread of its own; returns the port.
  int start(int port = 0);
  void stop();

  int port() const { return port_; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

  struct Stats {
    int requests = 0;
    int active = 0;     // streams being written now
    int abandoned = 0;  // streams whose client hung up before the script ended
  };
  Stats stats() const;
  // The last chat request: its JSON body and its Authorization header ("" when none).
  nlohmann::json lastRequest() const;
  // The bodies of the chat requests since the last reset (the latest 500 at most).
  std::vector<nlohmann::json> requests() const;
  void resetRequests();

 private:
  std::optional<HttpResponse> admit(const HttpRequest& head) override;
  void handle(std::shared_ptr<HttpExchange> exchange) override;
  HttpResponse refusal(FrontDoorRefusal why, const HttpRequest* head) override;
  void chat(const HttpRequest& req, HttpResponse& res);
  bool waitOrStop(std::chrono::milliseconds ms) const;

  HttpListener listener_;
  std::unique_ptr<WorkerPool> pool_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  nlohmann::json last_;
  std::vector<nlohmann::json> log_;
  NovelScript novel_;
  std::atomic<int> requests_{0}, active_{0}, abandoned_{0};
};

}  // namespace quillora::fake
