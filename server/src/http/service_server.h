#pragma once
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "actions/registry.h"

namespace quillora {

struct ServiceConfig {
  std::string host = "127.0.0.1";
  int port = 8420;
  std::filesystem::path webRoot;
  // An import of 2,000,000 characters is up to 6 MB of UTF-8, more once JSON escapes it.
  std::size_t maxBodyBytes = 16 * 1024 * 1024;
  std::size_t threads = 32;  // each open connection and each running chat stream holds one
};

// An action that writes its own reply (a file download, an event stream) instead of an
// envelope. It gets the request after the guards and the JSON parse, like any action.
using RawAction = std::function<void(const httplib::Request&, httplib::Response&, ActionContext&, const json& body)>;

// The HTTP face of the service: guards, the action dispatcher and the client's files.
class ServiceServer {
 public:
  ServiceServer(ServiceConfig config, Database& db, SettingsStore& settings, const ActionRegistry& actions);

  void addRawAction(std::string name, RawAction handler) { raw_[std::move(name)] = std::move(handler); }

  // Binds and serves until stop(); false when the address cannot be bound.
  bool listen();
  // Binds now (port 0 picks a free port) and returns the port, or -1; serve with serve().
  int bind();
  bool serve();
  void stop() { http_.stop(); }
  int port() const { return config_.port; }

 private:
  void handleAction(const httplib::Request& req, httplib::Response& res);
  void handleStatic(const httplib::Request& req, httplib::Response& res);

  ServiceConfig config_;
  Database& db_;
  SettingsStore& settings_;
  const ActionRegistry& actions_;
  std::unordered_map<std::string, RawAction> raw_;
  httplib::Server http_;
};

}  // namespace quillora
