#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/socket_io.h"

namespace quillora {

// One client connection, owned by the stage while it waits and by a worker while a request
// on it is served. Closing happens when the last owner lets go.
struct HttpConnection {
  explicit HttpConnection(socket_t s) : sock(s) {}
  ~HttpConnection() { sock::closeSocket(sock); }
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  socket_t sock;
  std::string received;  // bytes from the peer not yet consumed by a request
  std::string path;      // target of the request that is ready to serve
  std::chrono::steady_clock::time_point since{};  // parked at, or first byte of the pending request
};

// Connections waiting for a request, all watched by one thread. A connection reaches a
// worker only once a whole request has arrived, so clients that stay idle or send slowly
// cost a socket, never a worker; they are closed when their time runs out.
class ConnectionStage {
 public:
  struct Limits {
    std::chrono::milliseconds idleTimeout{15000};     // between requests
    std::chrono::milliseconds requestTimeout{10000};  // first byte to whole request
    std::size_t maxHeadBytes = 64 * 1024;
    std::size_t maxPrereadBody = 1024 * 1024;
    std::size_t maxConnections = 512;  // beyond it the longest-idle connection is closed
  };
  using ReadyFn = std::function<void(std::shared_ptr<HttpConnection>)>;

  ConnectionStage(Limits limits, ReadyFn onReady);
  ~ConnectionStage();

  void start();
  // Closes every waiting connection and ends the thread; later arrivals are closed at once.
  void stop();
  // From any thread: a newly accepted socket, or a connection whose request was served.
  void adopt(socket_t s);
  void park(std::shared_ptr<HttpConnection> c);

 private:
  void loop();
  void intake(std::vector<std::shared_ptr<HttpConnection>>& parked);
  // Ready or rejected connections leave `parked` (returns true); others stay.
  bool settle(const std::shared_ptr<HttpConnection>& c);

  const Limits limits_;
  ReadyFn onReady_;
  sock::Waker waker_;
  std::mutex mu_;
  std::vector<std::shared_ptr<HttpConnection>> incoming_;
  bool stopped_ = false;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace quillora
