#pragma once
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

#include "actions/registry.h"
#include "http/connection_stage.h"
#include "http/worker_pool.h"

namespace quillora {

struct ServiceConfig {
  std::string host = "127.0.0.1";
  int port = 8420;
  std::filesystem::path webRoot;
  // An import of 2,000,000 characters is up to 6 MB of UTF-8, more once JSON escapes it.
  std::size_t maxBodyBytes = 16 * 1024 * 1024;
  // Requests are served by workers only once they have fully arrived (see ConnectionStage),
  // so a few workers keep up with any number of open connections. Streamed answers hold
  // their worker for their whole length, so they get workers of their own: however many
  // run, actions still find a free one.
  std::size_t actionWorkers = 8;
  std::size_t streamWorkers = 48;  // beyond this many running streams a new one is refused
  ConnectionStage::Limits connections;
  int readTimeoutMs = 5000;   // a body still arriving, once its request reached a worker
  int writeTimeoutMs = 5000;  // a reply the client does not read
};

// An action that writes its own reply (a file download, an event stream) instead of an
// envelope. It gets the request after the guards and the JSON parse, like any action.
using RawAction = std::function<void(const httplib::Request&, httplib::Response&, ActionContext&, const json& body)>;

// The HTTP face of the service: guards, the action dispatcher and the client's files.
class ServiceServer {
 public:
  ServiceServer(ServiceConfig config, Database& db, SettingsStore& settings, const ActionRegistry& actions);

  void addRawAction(std::string name, RawAction handler) { raw_[std::move(name)] = std::move(handler); }
  // The reply of this action streams for a long time; it runs on the stream workers.
  void markStreaming(const std::string& name) { streamingPaths_.insert("/api/" + name); }

  // Binds and serves until stop(); false when the address cannot be bound.
  bool listen();
  // Binds now (port 0 picks a free port) and returns the port, or -1; serve with serve().
  int bind();
  bool serve();
  void stop();
  int port() const { return config_.port; }

 private:
  void handleAction(const httplib::Request& req, httplib::Response& res);
  void handleStatic(const httplib::Request& req, httplib::Response& res);
  void dispatch(std::shared_ptr<HttpConnection> c);
  void serveOne(const std::shared_ptr<HttpConnection>& c, bool streamRefused);

  // The library parses requests and writes replies; where connections wait is ours.
  class Http : public httplib::Server {
   public:
    std::function<void(socket_t)> onAccepted;
    bool serveRequest(httplib::Stream& s, bool closeAfter, bool& closed) {
      return process_request(s, closeAfter, closed, nullptr);
    }
    // The library listens with a backlog of 5: a burst of connections (a page opening
    // several at once, or many clients) then waits a full second for the SYN to be resent.
    // Listening again on the bound socket only raises the backlog.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

   private:
    bool process_and_close_socket(socket_t sock) override {
      onAccepted(sock);
      return true;
    }
  };

  ServiceConfig config_;
  Database& db_;
  SettingsStore& settings_;
  const ActionRegistry& actions_;
  std::unordered_map<std::string, RawAction> raw_;
  std::unordered_set<std::string> streamingPaths_;
  Http http_;
  ConnectionStage stage_;
  std::unique_ptr<WorkerPool> actionPool_, streamPool_;
  std::atomic<bool> stopping_{false};
};

}  // namespace quillora
