#pragma once
// A plain client socket for the connection tests (POSIX), so a test decides exactly which
// bytes are sent and when.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace quillora::test {

// A plain client socket, so the test decides exactly what is sent and when.
struct RawClient {
  using Clock = std::chrono::steady_clock;
  int fd = -1;
  explicit RawClient(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~RawClient() {
    if (fd >= 0) ::close(fd);
  }
  RawClient(RawClient&& o) noexcept : fd(o.fd) { o.fd = -1; }
  bool send(const std::string& s) const { return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size()); }
  // Everything that arrives within `wait`; stops early once `until` has been seen.
  std::string receive(std::chrono::milliseconds wait, const std::string& until = "") const {
    bool closed = false;
    return read(wait, until, closed);
  }
  // Everything until the service closes the connection or `wait` passes; `closed` tells which.
  std::string receiveUntilClosed(std::chrono::milliseconds wait, bool& closed) const { return read(wait, "", closed); }
  void shutdownWrite() const { ::shutdown(fd, SHUT_WR); }
  // True when the service has closed its side.
  bool closedByPeer(std::chrono::milliseconds wait) const {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    char b;
    return ::recv(fd, &b, 1, MSG_PEEK) == 0;
  }

 private:
  // Reads until `wait` passes, `until` has been seen, or the service closes (then `closed`).
  std::string read(std::chrono::milliseconds wait, const std::string& until, bool& closed) const {
    std::string got;
    closed = false;
    auto end = Clock::now() + wait;
    while (Clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (::poll(&p, 1, std::max(ms, 0)) <= 0) break;
      char buf[4096];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        closed = true;
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
      if (!until.empty() && got.find(until) != std::string::npos) break;
    }
    return got;
  }
};

}  // namespace quillora::test
