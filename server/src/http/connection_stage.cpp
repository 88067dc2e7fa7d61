/*
 * Keeps connections on one thread until a whole request head is buffered, then passes each to
 * onReady_. Other threads queue connections in incoming_ under mu_ and wake the poll. loop() moves
 * them into its own parked list, polls them together with the waker, appends what arrives and
 * rescans it, and drops those that hang up, are rejected or run out of time.
 */
#include "http/connection_stage.h"

#include <algorithm>

#include "http/request_head.h"

namespace quillora {

namespace {
using Clock = std::chrono::steady_clock;
}

ConnectionStage::ConnectionStage(Limits limits, ReadyFn onReady) : limits_(limits), onReady_(std::move(onReady)) {}

ConnectionStage::~ConnectionStage() { stop(); }

void ConnectionStage::start() {
  running_ = true;
  thread_ = std::thread([this] { loop(); });
}

void ConnectionStage::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = true;
    // Clearing under the lock releases queued connections, and stopped_ makes park() refuse any
    // later ones.
    incoming_.clear();
  }
  running_ = false;
  // Wakes the poll so the loop sees running_ false at once; connections in its local list close
  // when it returns.
  waker_.wake();
  if (thread_.joinable()) thread_.join();
}

void ConnectionStage::adopt(socket_t s) {
  sock::setNoDelay(s);
  park(std::make_shared<HttpConnection>(s));
}

void ConnectionStage::park(std::shared_ptr<HttpConnection> c) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopped_) return;  // dropping the last owner closes it
    c->since = Clock::now();
    incoming_.push_back(std::move(c));
  }
  waker_.wake();
}

bool ConnectionStage::settle(const std::shared_ptr<HttpConnection>& c) {
  RequestHeadScan scan = scanRequestHead(c->received, limits_.maxHeadBytes, limits_.maxPrereadBody);
  // A rejected head falls through without calling onReady_ and still returns true, so the caller
  // drops the connection.
  if (scan.state == RequestHeadScan::State::Incomplete) return false;
  if (scan.state == RequestHeadScan::State::Ready) {
    c->path = std::move(scan.path);
    onReady_(c);
  }
  return true;
}

void ConnectionStage::intake(std::vector<std::shared_ptr<HttpConnection>>& parked) {
  std::vector<std::shared_ptr<HttpConnection>> arrived;
  {
    std::lock_guard<std::mutex> lock(mu_);
    arrived.swap(incoming_);
  }
  for (auto& c : arrived)
    // Bytes left over from the last request may already hold the next one.
    if (c->received.empty() || !settle(c)) parked.push_back(std::move(c));
  // Eviction ranks connections with nothing buffered before those mid-request, then by oldest
  // since: an idle one parked 9 s ago goes before one parked 2 s ago, and both before a half-sent
  // request.
  while (parked.size() > limits_.maxConnections) {
    auto victim = std::min_element(parked.begin(), parked.end(), [](const auto& a, const auto& b) {
      if (a->received.empty() != b->received.empty()) return a->received.empty();
      return a->since < b->since;
    });
    parked.erase(victim);
  }
}

void ConnectionStage::loop() {
  std::vector<std::shared_ptr<HttpConnection>> parked;
  std::vector<PollFd> fds;
  char buf[16 * 1024];
  while (running_) {
    intake(parked);
    auto now = Clock::now();
    auto deadline = [&](const HttpConnection& c) {
      return c.since + (c.received.empty() ? limits_.idleTimeout : limits_.requestTimeout);
    };
    auto wait = std::chrono::milliseconds(1000);
    fds.assign(1, PollFd{});
    fds[0].fd = waker_.socket();
    fds[0].events = POLLIN;
    for (const auto& c : parked) {
      // The +1 ms offsets duration_cast truncation. A deadline 2.7 ms away gives 2 + 1 = 3 ms, so
      // poll wakes after it, not just before. A passed deadline goes negative and is clamped to 0
      // below.
      wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(deadline(*c) - now) +
                                std::chrono::milliseconds(1));
      PollFd p{};
      p.fd = c->sock;
      p.events = POLLIN;
      fds.push_back(p);
    }
    int ready = sock::pollMany(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait.count(), 0)));
    // Draining resets the waker so it does not keep poll returning at once.
    if (ready > 0 && fds[0].revents) waker_.drain();
    now = Clock::now();
    std::vector<bool> gone(parked.size(), false);
    for (std::size_t i = 0; i < parked.size(); ++i) {
      auto& c = parked[i];
      // Slot 0 is the waker, so parked[i] matches fds[i + 1].
      if (ready > 0 && fds[i + 1].revents) {
        long n = sock::recvSome(c->sock, buf, sizeof buf);
        if (n <= 0) {
          gone[i] = true;
          continue;
        }
        // The first byte restarts since, switching the deadline from idleTimeout to requestTimeout
        // counted from now.
        if (c->received.empty()) c->since = now;
        c->received.append(buf, static_cast<std::size_t>(n));
        gone[i] = settle(c);
      } else if (now >= deadline(*c)) {
        gone[i] = true;
      }
    }
    std::size_t keep = 0;
    for (std::size_t i = 0; i < parked.size(); ++i)
      if (!gone[i]) parked[keep++] = std::move(parked[i]);
    parked.resize(keep);
  }
}

}  // namespace quillora
