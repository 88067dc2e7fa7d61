// The only translation unit that sees Boost.Beast and Asio: the rest of the service talks to
// HttpListener, HttpExchange and HttpHandler.
#include <utility>  // before Asio: Boost 1.74's headers miss it under GCC 12 in C++20

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <condition_variable>
#include <iostream>
#include <list>
#include <mutex>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "http/http_listener.h"
#include "http/request_framing.h"

namespace quillora {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

int statusOf(FrontDoorRefusal why) {
  switch (why) {
    case FrontDoorRefusal::Malformed: return 400;
    case FrontDoorRefusal::TimedOut: return 408;
    case FrontDoorRefusal::BodyTooLarge: return 413;
    case FrontDoorRefusal::ContentCoding: return 415;
    case FrontDoorRefusal::Expectation: return 417;
    case FrontDoorRefusal::HeadTooLarge: return 431;
    case FrontDoorRefusal::Internal: return 500;
  }
  return 500;
}

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::size_t kIdleRead = 1024;
// After a refusal the client's unread bytes are drained for a moment before closing, so the
// reply is not lost to a reset.
constexpr std::chrono::milliseconds kLinger{1000};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

FrontDoorRefusal refusalFor(const beast::error_code& ec) {
  if (ec == http::error::header_limit) return FrontDoorRefusal::HeadTooLarge;
  if (ec == http::error::body_limit) return FrontDoorRefusal::BodyTooLarge;
  return FrontDoorRefusal::Malformed;
}

// Lets a worker wait for something done on a connection's strand.
struct Completion {
  std::mutex mu;
  std::condition_variable cv;
  bool finished = false;
  bool ok = false;
  void finish(bool success) {
    {
      std::lock_guard<std::mutex> lock(mu);
      finished = true;
      ok = success;
    }
    cv.notify_all();
  }
};

}  // namespace

class ClientConnection;

struct HttpListener::Impl {
  Impl(ConnectionLimits l, HttpHandler& h) : limits(l), handler(h), acceptor(ioc), retryTimer(ioc) {}

  ConnectionLimits limits;
  HttpHandler& handler;
  std::atomic<bool> stopping{false};
  bool bound = false;

  // Every open connection, and among them those waiting for a request, longest first.
  // Declared before the I/O context: connections still held by its queued handlers leave
  // these lists when it is destroyed.
  std::mutex mu;
  std::list<std::weak_ptr<ClientConnection>> all;
  std::list<std::weak_ptr<ClientConnection>> waiting;

  net::io_context ioc{1};
  tcp::acceptor acceptor;
  net::steady_timer retryTimer;

  void accept();
  void makeRoom();
};

class ClientConnection : public std::enable_shared_from_this<ClientConnection> {
 public:
  enum class Phase { Idle, Head, Body, Busy, Closing, Closed };

  ClientConnection(HttpListener::Impl& owner, tcp::socket socket)
      : owner_(owner), socket_(std::move(socket)), timer_(socket_.get_executor()) {}

  ~ClientConnection() {
    std::lock_guard<std::mutex> lock(owner_.mu);
    owner_.all.erase(allPos_);
    if (isWaiting_) owner_.waiting.erase(waitingPos_);
  }

  void start() {
    {
      std::lock_guard<std::mutex> lock(owner_.mu);
      owner_.all.push_back(weak_from_this());
      allPos_ = std::prev(owner_.all.end());
    }
    beast::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    enterIdle();
  }

  // From any thread.
  void closeSoon() {
    net::post(socket_.get_executor(), [self = shared_from_this()] { self->close(); });
  }
  Phase phase() const { return phase_; }

  // Runs `start` on the strand and waits for the completion it reports (a write), with the
  // write time limit. False when the connection failed, closed or the service stops.
  bool onStrandAndWait(std::function<void(std::function<void(bool)>)> start);
  void replyWhole(HttpResponse res);
  // After a streamed reply: ends it (or drops the connection) and goes on.
  void finishStream(bool completed);
  bool peerGone() const { return peerGone_; }

  tcp::socket& socket() { return socket_; }
  bool keepAliveFor(const HttpResponse& res) const { return keepAlive_ && !res.closeAfter && !owner_.stopping; }
  void armTimer(Clock::time_point when);
  // Nothing is due any more; a wait still running finds that when it wakes.
  void disarmTimer() { deadline_ = Clock::time_point::max(); }
  void watchForHangUp();
  void close();

 private:
  void setWaiting(bool waiting);
  void enterIdle();
  void readSome();
  void onRead(const beast::error_code& ec, std::size_t n);
  void parse();
  bool onHeadComplete(std::string_view rawHead);
  void onRequestComplete();
  void refuse(FrontDoorRefusal why);
  void sendRefusal(HttpResponse res);
  void afterReply(const beast::error_code& ec, bool keepAlive);
  void linger();
  void drain();
  void waitForTimer(Clock::time_point when);
  void armBodyTimer() {
    auto allowance = std::chrono::milliseconds(bodyReceived_ * 1000 / std::max<std::size_t>(owner_.limits.minBodyBytesPerSecond, 1));
    armTimer(bodyStart_ + owner_.limits.bodyGrace + allowance);
  }

  HttpListener::Impl& owner_;
  tcp::socket socket_;
  net::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpRequest head_;
  Phase phase_ = Phase::Idle;
  Clock::time_point bodyStart_;
  std::size_t bodyReceived_ = 0;
  bool keepAlive_ = true;
  bool headOnly_ = false;  // a HEAD request: the reply's body is not sent
  bool timedOut_ = false;
  unsigned timerGeneration_ = 0;
  Clock::time_point deadline_ = Clock::time_point::max();  // when the current phase times out
  Clock::time_point timerAt_;                             // when the running wait ends
  bool timerWaiting_ = false;
  std::atomic<bool> peerGone_{false};
  bool isWaiting_ = false;
  std::list<std::weak_ptr<ClientConnection>>::iterator allPos_, waitingPos_;
};

namespace {

class Exchange : public HttpExchange {
 public:
  Exchange(std::shared_ptr<ClientConnection> c, HttpRequest r) : conn_(std::move(c)), req_(std::move(r)) {}
  ~Exchange() override {
    if (!answered_) conn_->closeSoon();
  }
  HttpRequest& request() override { return req_; }
  void respond(HttpResponse res) override;

 private:
  std::shared_ptr<ClientConnection> conn_;
  HttpRequest req_;
  bool answered_ = false;
};

class StreamWriter : public ChunkWriter {
 public:
  explicit StreamWriter(ClientConnection& c) : c_(c) {}
  bool write(std::string_view bytes) override {
    if (failed_ || c_.peerGone()) return false;
    if (bytes.empty()) return true;
    auto data = std::make_shared<std::string>(bytes);
    failed_ = !c_.onStrandAndWait([this, data](std::function<void(bool)> done) {
      net::async_write(c_.socket(), http::make_chunk(net::buffer(*data)),
                       [data, done](const beast::error_code& ec, std::size_t) { done(!ec); });
    });
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  ClientConnection& c_;
  bool failed_ = false;
};

void fillFields(http::fields& out, const HttpHeaders& headers) {
  for (const auto& [name, value] : headers.fields()) out.insert(name, value);
}

}  // namespace

void Exchange::respond(HttpResponse res) {
  if (answered_) return;
  answered_ = true;
  if (!res.stream) {
    net::dispatch(conn_->socket().get_executor(), [c = conn_, r = std::move(res)]() mutable { c->replyWhole(std::move(r)); });
    return;
  }
  // A streamed reply: the head, then the producer's pieces as chunks, then the last chunk.
  ClientConnection& c = *conn_;
  auto head = std::make_shared<http::response<http::empty_body>>(static_cast<http::status>(res.status), 11);
  fillFields(head->base(), res.headers);
  head->chunked(true);
  head->keep_alive(c.keepAliveFor(res));
  auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*head);
  bool started = c.onStrandAndWait([&c, head, serializer](std::function<void(bool)> done) {
    http::async_write_header(c.socket(), *serializer, [head, serializer, done](const beast::error_code& ec, std::size_t) { done(!ec); });
  });
  bool completed = false;
  if (started) {
    net::dispatch(c.socket().get_executor(), [conn = conn_] { conn->watchForHangUp(); });
    StreamWriter writer(c);
    try {
      completed = res.stream(writer) && !writer.failed();
    } catch (const std::exception& e) {
      std::cerr << "[quillora-server] a streamed reply failed: " << e.what() << "\n";
    } catch (...) {
      std::cerr << "[quillora-server] a streamed reply failed\n";
    }
  }
  if (completed)
    completed = c.onStrandAndWait([&c](std::function<void(bool)> done) {
      net::async_write(c.socket(), http::make_chunk_last(), [done](const beast::error_code& ec, std::size_t) { done(!ec); });
    });
  net::dispatch(c.socket().get_executor(), [conn = conn_, completed, keep = c.keepAliveFor(res)] {
    conn->finishStream(completed && keep);
  });
}

// --- connection ---------------------------------------------------------------------------

void ClientConnection::setWaiting(bool waiting) {
  std::lock_guard<std::mutex> lock(owner_.mu);
  if (waiting == isWaiting_) return;
  if (waiting) {
    owner_.waiting.push_back(weak_from_this());
    waitingPos_ = std::prev(owner_.waiting.end());
  } else {
    owner_.waiting.erase(waitingPos_);
  }
  isWaiting_ = waiting;
}

// Each phase of a request sets a deadline, nearly always later than the one before. Only an
// earlier deadline starts a new wait; a later one waits on when the running wait wakes. A
// new wait per phase cost a cancelled completion, a queued handler and a timer-queue update
// on every request.
void ClientConnection::armTimer(Clock::time_point when) {
  deadline_ = when;
  if (!timerWaiting_ || when < timerAt_) waitForTimer(when);
}

void ClientConnection::waitForTimer(Clock::time_point when) {
  const unsigned generation = ++timerGeneration_;
  timerAt_ = when;
  timerWaiting_ = true;
  timer_.expires_at(when);  // a wait still running ends as cancelled and is told apart by its generation
  timer_.async_wait([self = shared_from_this(), generation](const beast::error_code& ec) {
    if (generation != self->timerGeneration_) return;
    self->timerWaiting_ = false;
    if (ec || self->phase_ == Phase::Closed || self->deadline_ == Clock::time_point::max()) return;
    if (self->deadline_ > Clock::now()) return self->waitForTimer(self->deadline_);
    self->timedOut_ = true;
    beast::error_code ignored;
    self->socket_.cancel(ignored);
  });
}

void ClientConnection::close() {
  if (phase_ == Phase::Closed) return;
  phase_ = Phase::Closed;
  peerGone_ = true;
  // Really stopped, so the wait lets go of the connection now.
  disarmTimer();
  ++timerGeneration_;
  timerWaiting_ = false;
  timer_.cancel();
  setWaiting(false);
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void ClientConnection::enterIdle() {
  if (owner_.stopping) return close();
  phase_ = Phase::Idle;
  timedOut_ = false;
  setWaiting(true);
  if (buffer_.size() > 0) {  // the next request is already here (sent in one go)
    phase_ = Phase::Head;
    armTimer(Clock::now() + owner_.limits.requestTimeout);
    return parse();
  }
  // Idle connections may be many: each keeps a small buffer only.
  if (buffer_.capacity() > kIdleRead) buffer_.shrink_to_fit();
  armTimer(Clock::now() + owner_.limits.idleTimeout);
  socket_.async_read_some(buffer_.prepare(kIdleRead), [self = shared_from_this()](const beast::error_code& ec, std::size_t n) {
    if (self->phase_ != Phase::Idle) return;
    if (ec) return self->close();  // idle too long, or gone
    self->phase_ = Phase::Head;
    self->armTimer(Clock::now() + self->owner_.limits.requestTimeout);
    self->buffer_.commit(n);
    self->parse();
  });
}

void ClientConnection::readSome() {
  socket_.async_read_some(buffer_.prepare(kReadChunk), [self = shared_from_this()](const beast::error_code& ec, std::size_t n) {
    self->onRead(ec, n);
  });
}

void ClientConnection::onRead(const beast::error_code& ec, std::size_t n) {
  if (phase_ == Phase::Closed) return;
  if (ec) {
    if (timedOut_ && (phase_ == Phase::Head || phase_ == Phase::Body)) return refuse(FrontDoorRefusal::TimedOut);
    return close();  // the client left, mid-request or not
  }
  buffer_.commit(n);
  parse();
}

void ClientConnection::parse() {
  for (;;) {
    if (!parser_) {
      parser_.emplace();
      parser_->header_limit(static_cast<std::uint32_t>(owner_.limits.maxHeadBytes));
      parser_->body_limit(owner_.limits.maxBodyBytes);
      parser_->eager(false);
    }
    if (parser_->is_done()) return onRequestComplete();
    if (buffer_.size() == 0) return readSome();
    const bool headWasDone = parser_->is_header_done();
    beast::error_code ec;
    auto data = buffer_.data();
    std::size_t used = parser_->put(data, ec);
    if (ec && ec != http::error::need_more) return refuse(refusalFor(ec));
    if (!headWasDone && parser_->is_header_done()) {
      std::string_view raw(static_cast<const char*>(data.data()), used);
      bool proceed = onHeadComplete(raw);
      buffer_.consume(used);
      if (!proceed) return;
      continue;
    }
    buffer_.consume(used);
    if (headWasDone) {
      bodyReceived_ += used;
      if (bodyReceived_ > owner_.limits.maxBodyBytes) return refuse(FrontDoorRefusal::BodyTooLarge);
      if (used > 0 && !parser_->is_done()) armBodyTimer();
    }
    if ((ec == http::error::need_more || used == 0) && !parser_->is_done()) return readSome();
  }
}

bool ClientConnection::onHeadComplete(std::string_view rawHead) {
  auto& msg = parser_->get();
  auto fail = [&](FrontDoorRefusal why) {
    refuse(why);
    return false;
  };
  if (checkRawHead(rawHead)) return fail(FrontDoorRefusal::Malformed);
  if (msg.version() != 11 && msg.version() != 10) return fail(FrontDoorRefusal::Malformed);
  HttpRequest head;
  head.method = std::string(msg.method_string());
  head.target = std::string(msg.target());
  auto target = decodeTarget(head.target);
  if (!target) return fail(FrontDoorRefusal::Malformed);
  head.path = std::move(target->path);
  head.query = std::move(target->query);
  for (const auto& field : msg) head.headers.add(std::string(field.name_string()), std::string(field.value()));
  head_ = std::move(head);
  if (checkFramingFields(head_.headers)) return fail(FrontDoorRefusal::Malformed);
  if (msg.version() == 11 && head_.headers.count("Host") != 1) return fail(FrontDoorRefusal::Malformed);
  // Nothing is ever inflated: a request body arrives as sent or not at all.
  if (head_.headers.has("Content-Encoding") && !equalsIgnoringCase(trimmed(head_.header("Content-Encoding")), "identity"))
    return fail(FrontDoorRefusal::ContentCoding);
  bool expectContinue = false;
  if (head_.headers.has("Expect")) {
    if (!equalsIgnoringCase(trimmed(head_.header("Expect")), "100-continue")) return fail(FrontDoorRefusal::Expectation);
    expectContinue = true;
  }
  std::optional<HttpResponse> refusal;
  try {
    refusal = owner_.handler.admit(head_);
  } catch (const std::exception& e) {
    std::cerr << "[quillora-server] admitting a request failed: " << e.what() << "\n";
    return fail(FrontDoorRefusal::Internal);
  }
  if (refusal) {
    sendRefusal(std::move(*refusal));
    return false;
  }
  headOnly_ = msg.method() == http::verb::head;
  keepAlive_ = parser_->keep_alive();
  parser_->eager(true);
  phase_ = Phase::Body;
  bodyStart_ = Clock::now();
  bodyReceived_ = 0;
  if (!parser_->is_done()) armBodyTimer();
  if (expectContinue && !parser_->is_done()) {
    // The client waits for this before it sends the body.
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    net::async_write(socket_, net::buffer(kContinue), [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
      if (self->phase_ == Phase::Closed) return;
      if (ec) return self->close();
      self->parse();
    });
    return false;
  }
  return true;
}

void ClientConnection::onRequestComplete() {
  phase_ = Phase::Busy;
  disarmTimer();
  setWaiting(false);
  HttpRequest req = std::move(head_);
  req.body = std::move(parser_->get().body());
  keepAlive_ = parser_->keep_alive();
  parser_.reset();
  auto exchange = std::make_shared<Exchange>(shared_from_this(), std::move(req));
  try {
    owner_.handler.handle(exchange);
  } catch (const std::exception& e) {
    std::cerr << "[quillora-server] handling a request failed: " << e.what() << "\n";
    exchange->respond(owner_.handler.refusal(FrontDoorRefusal::Internal, &exchange->request()));
  }
}

void ClientConnection::refuse(FrontDoorRefusal why) {
  // The fields read so far (all of them, once the head has ended) say which language the
  // refusal speaks.
  std::optional<HttpRequest> head;
  if (parser_) {
    head.emplace();
    head->method = std::string(parser_->get().method_string());
    head->target = std::string(parser_->get().target());
    for (const auto& field : parser_->get()) head->headers.add(std::string(field.name_string()), std::string(field.value()));
  }
  HttpResponse res;
  try {
    res = owner_.handler.refusal(why, head ? &*head : nullptr);
  } catch (...) {
    res = HttpResponse{};
    res.status = statusOf(why);
  }
  sendRefusal(std::move(res));
}

void ClientConnection::sendRefusal(HttpResponse res) {
  phase_ = Phase::Closing;
  setWaiting(false);
  parser_.reset();
  auto msg = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(res.status), 11);
  fillFields(msg->base(), res.headers);
  msg->body() = std::move(res.body);
  msg->keep_alive(false);
  msg->prepare_payload();
  armTimer(Clock::now() + owner_.limits.writeTimeout);
  http::async_write(socket_, *msg, [self = shared_from_this(), msg](const beast::error_code& ec, std::size_t) {
    if (self->phase_ == Phase::Closed) return;
    if (ec) return self->close();
    self->linger();
  });
}

void ClientConnection::linger() {
  beast::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  timedOut_ = false;
  armTimer(Clock::now() + kLinger);
  drain();
}

void ClientConnection::drain() {
  buffer_.clear();
  socket_.async_read_some(buffer_.prepare(kReadChunk), [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
    if (self->phase_ == Phase::Closed) return;
    if (ec) return self->close();  // the client closed too, or the time is up
    self->drain();
  });
}

void ClientConnection::replyWhole(HttpResponse res) {
  if (phase_ == Phase::Closed) return;
  const bool keep = keepAliveFor(res);
  auto msg = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(res.status), 11);
  fillFields(msg->base(), res.headers);
  const std::size_t size = res.body.size();
  if (!headOnly_) msg->body() = std::move(res.body);
  msg->keep_alive(keep);
  msg->content_length(size);
  armTimer(Clock::now() + owner_.limits.writeTimeout);
  http::async_write(socket_, *msg, [self = shared_from_this(), msg, keep](const beast::error_code& ec, std::size_t) {
    self->afterReply(ec, keep);
  });
}

void ClientConnection::finishStream(bool keepGoing) {
  if (phase_ == Phase::Closed) return;
  // The hang-up watch may still wait on the socket; a new read must not run beside it.
  beast::error_code ignored;
  socket_.cancel(ignored);
  afterReply({}, keepGoing);
}

void ClientConnection::afterReply(const beast::error_code& ec, bool keepAlive) {
  if (phase_ == Phase::Closed) return;
  disarmTimer();
  if (ec || !keepAlive) return close();
  enterIdle();
}

void ClientConnection::watchForHangUp() {
  if (phase_ == Phase::Closed) return;
  socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const beast::error_code& ec) {
    if (ec == net::error::operation_aborted) return;
    beast::error_code e2;
    // Readable with nothing to read: the client closed its side (a pipelined request
    // would have bytes waiting).
    if (ec || self->socket_.available(e2) == 0) self->peerGone_ = true;
  });
}

bool ClientConnection::onStrandAndWait(std::function<void(std::function<void(bool)>)> start) {
  auto done = std::make_shared<Completion>();
  net::post(socket_.get_executor(), [self = shared_from_this(), start = std::move(start), done] {
    if (self->phase_ == Phase::Closed) return done->finish(false);
    self->armTimer(Clock::now() + self->owner_.limits.writeTimeout);
    start([self, done](bool ok) {
      self->disarmTimer();
      done->finish(ok);
    });
  });
  std::unique_lock<std::mutex> lock(done->mu);
  while (!done->cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done->finished; }))
    if (owner_.stopping) return false;
  return done->ok;
}

// --- listener -------------------------------------------------------------------------------

void HttpListener::Impl::makeRoom() {
  std::shared_ptr<ClientConnection> victim;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (all.size() < limits.maxConnections) return;
    for (auto& w : waiting)
      if (auto c = w.lock(); c && c->phase() == ClientConnection::Phase::Idle) {
        victim = std::move(c);
        break;
      }
    if (!victim)
      for (auto& w : waiting)
        if ((victim = w.lock())) break;
  }
  if (victim) victim->closeSoon();
}

void HttpListener::Impl::accept() {
  acceptor.async_accept(ioc, [this](const beast::error_code& ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors, most likely: free one and try again shortly.
      makeRoom();
      retryTimer.expires_after(std::chrono::milliseconds(20));
      retryTimer.async_wait([this](const beast::error_code&) {
        if (!stopping) accept();
      });
      return;
    }
    makeRoom();
    std::make_shared<ClientConnection>(*this, std::move(socket))->start();
    accept();
  });
}

HttpListener::HttpListener(ConnectionLimits limits, HttpHandler& handler) : impl_(std::make_unique<Impl>(limits, handler)) {}

HttpListener::~HttpListener() {
  stop();
  // Connections still held by queued handlers go with the I/O context, before the rest.
  impl_.reset();
}

int HttpListener::bind(const std::string& host, int port) {
#ifndef _WIN32
  // Many idle connections are allowed; each needs a descriptor.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
#endif
  beast::error_code ec;
  tcp::resolver resolver(impl_->ioc);
  auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) return -1;
  tcp::endpoint endpoint = found.begin()->endpoint();
  auto& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (ec) return -1;
#ifndef _WIN32
  // On Windows this option would let another program take the port from under us.
  a.set_option(net::socket_base::reuse_address(true), ec);
#endif
  a.bind(endpoint, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    a.close(ec);
    return -1;
  }
  impl_->bound = true;
  return a.local_endpoint().port();
}

bool HttpListener::run() {
  if (!impl_->bound) return false;
  if (!impl_->stopping) {
    impl_->accept();
    for (;;) {
      try {
        impl_->ioc.run();
        break;
      } catch (const std::exception& e) {
        // A handler that threw must not end the service; the rest carry on.
        std::cerr << "[quillora-server] I/O error: " << e.what() << "\n";
      }
    }
  }
  // No handler runs any more: close what is still open from here.
  std::vector<std::shared_ptr<ClientConnection>> open;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    for (auto& w : impl_->all)
      if (auto c = w.lock()) open.push_back(std::move(c));
  }
  for (auto& c : open) c->close();
  return true;
}

void HttpListener::stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  net::post(impl_->ioc, [impl = impl_.get()] {
    beast::error_code ignored;
    impl->acceptor.close(ignored);
    impl->retryTimer.cancel();
    impl->ioc.stop();
  });
  // Before run() started, or after it ended, the posted job never runs.
  beast::error_code ignored;
  if (impl_->ioc.stopped()) impl_->acceptor.close(ignored);
}

bool HttpListener::stopping() const { return impl_->stopping; }

}  // namespace quillora
