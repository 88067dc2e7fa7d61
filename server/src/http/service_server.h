#pragma once
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "actions/registry.h"
#include "http/http_listener.h"
#include "http/http_message.h"
#include "http/reply_cache.h"
#include "http/static_files.h"
#include "http/worker_pool.h"

namespace quillora {

struct ServiceConfig {
  std::string host = "127.0.0.1";
  int port = 8420;
  std::filesystem::path webRoot;
  // Requests reach workers only once they have fully arrived, so a few workers keep up with
  // any number of open connections. Streamed answers hold their worker for their whole
  // length, so they get workers of their own: however many run, actions still find a free one.
  std::size_t actionWorkers = 8;
  std::size_t streamWorkers = 48;  // beyond this many running streams a new one is refused
  ConnectionLimits connections;
};

// An action that writes its own reply (a file download, an event stream) instead of an
// envelope. It gets the request after the guards and the JSON parse, like any action.
using RawAction = std::function<void(const HttpRequest&, HttpResponse&, ActionContext&, const nlohmann::json& body)>;

// The HTTP face of the service: guards, the action dispatcher and the client's files.
class ServiceServer : private HttpHandler {
 public:
  ServiceServer(ServiceConfig config, Database& db, SettingsStore& settings, const ActionRegistry& actions);
  ~ServiceServer() override;

  void addRawAction(std::string name, RawAction handler) { raw_[std::move(name)] = std::move(handler); }
  // The reply of this action streams for as long as its client takes; it runs on the stream
  // workers, so slow readers never hold the action workers. `busy` says why it is refused
  // when every stream worker is taken.
  void markStreaming(const std::string& name, Text busy) { streaming_[name] = std::move(busy); }

  // Binds and serves until stop(); false when the address cannot be bound.
  bool listen();
  // Binds now (port 0 picks a free port) and returns the port, or -1; serve with serve().
  int bind();
  bool serve();
  void stop();
  int port() const { return config_.port; }

 private:
  std::optional<HttpResponse> admit(const HttpRequest& head) override;
  void handle(std::shared_ptr<HttpExchange> exchange) override;
  HttpResponse refusal(FrontDoorRefusal why, const HttpRequest* head) override;

  // `succeeded`: the reply is the action's data, not an error.
  HttpResponse runAction(const HttpRequest& req, const std::string& name, bool streamRefused, bool& succeeded);
  HttpResponse serveStatic(const HttpRequest& req);

  ServiceConfig config_;
  Database& db_;
  SettingsStore& settings_;
  const ActionRegistry& actions_;
  std::unordered_map<std::string, RawAction> raw_;
  std::unordered_map<std::string, Text> streaming_;
  StaticFileCache files_;
  ReplyCache replies_;
  std::unique_ptr<WorkerPool> actionPool_, streamPool_;
  std::unique_ptr<HttpListener> listener_;
};

}  // namespace quillora
