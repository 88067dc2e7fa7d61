#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "http/http_message.h"

namespace quillora {

struct ConnectionLimits {
  std::chrono::milliseconds idleTimeout{15000};     // between requests: closed without a word
  std::chrono::milliseconds requestTimeout{10000};  // first byte to the end of the head
  std::chrono::milliseconds bodyGrace{1000};        // a body may start slowly…
  std::size_t minBodyBytesPerSecond = 1024;         // …and must then keep up this pace
  std::chrono::milliseconds writeTimeout{10000};    // a reply (or one piece of it) the client does not read
  std::size_t maxHeadBytes = 64 * 1024;
  // Counted on the bytes received, chunk framing included. An import of 2,000,000
  // characters is up to 6 MB of UTF-8, more once JSON escapes it.
  std::size_t maxBodyBytes = 16 * 1024 * 1024;
  // Beyond it the connection that has waited longest without a request is closed; every
  // client shares 127.0.0.1, so none is told apart by address.
  std::size_t maxConnections = 10000;
};

// Why the front door refused a request by itself; the connection then ends.
enum class FrontDoorRefusal {
  Malformed,        // 400: bad framing or syntax
  TimedOut,         // 408: head or body too slow
  BodyTooLarge,     // 413
  ContentCoding,    // 415: a compressed (or otherwise coded) request body
  Expectation,      // 417: an Expect other than 100-continue
  HeadTooLarge,     // 431
  Internal          // 500: the handler failed before it could answer
};
int statusOf(FrontDoorRefusal why);

// One request and the way back to its client.
class HttpExchange {
 public:
  virtual ~HttpExchange() = default;
  virtual HttpRequest& request() = 0;
  // Sends the reply, once, from any thread. A streamed reply is produced on the calling
  // thread (never the I/O thread) and respond() returns when it has ended. An exchange
  // dropped without a reply ends its connection.
  virtual void respond(HttpResponse res) = 0;
};

// What serves the requests. admit() and handle() run on the I/O thread and must not block.
class HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  // With the head only (the body is still to come): a reply refuses the request, and the
  // connection ends after it.
  virtual std::optional<HttpResponse> admit(const HttpRequest& head) = 0;
  // The whole request has arrived: answer at once or hand it to a worker.
  virtual void handle(std::shared_ptr<HttpExchange> exchange) = 0;
  // The reply for a refusal of the front door's own; `head` is null when none was read.
  virtual HttpResponse refusal(FrontDoorRefusal why, const HttpRequest* head) = 0;
};

// HTTP/1.1 on one event-driven I/O thread: every connection waits there, heads and bodies
// are read there under the limits, and a request reaches the handler only when whole.
class HttpListener {
 public:
  HttpListener(ConnectionLimits limits, HttpHandler& handler);
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Binds and listens (port 0 picks a free port); the port, or -1.
  int bind(const std::string& host, int port);
  // Serves on the calling thread until stop(); false when not bound.
  bool run();
  // From any thread, also before run(): every connection is closed and run() returns.
  void stop();
  bool stopping() const;

  struct Impl;  // the I/O side, known only where the library is

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillora
