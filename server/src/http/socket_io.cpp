/*
 * Thin wrappers over BSD sockets and Winsock that hide platform differences: poll and, outside
 * Windows, recv and send are retried when a signal interrupts them, sends cannot raise SIGPIPE,
 * and sockets are shut down before closing. Waker is a loopback UDP socket connected to itself;
 * wake makes it readable so a thread waiting on it in pollMany returns, and drain empties it
 * before the next wait.
 */
#include "http/socket_io.h"

#ifndef _WIN32
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quillora::sock {

namespace {
#ifdef _WIN32
constexpr int kNoSignal = 0;
#else
// With MSG_NOSIGNAL a send to a closed peer fails with EPIPE instead of raising SIGPIPE; Windows
// has no such signal, so no flag is needed there.
constexpr int kNoSignal = MSG_NOSIGNAL;
#endif

void setNonBlocking(socket_t s) {
#ifdef _WIN32
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
#else
  fcntl(s, F_SETFL, fcntl(s, F_GETFL, 0) | O_NONBLOCK);
#endif
}
}  // namespace

int pollMany(PollFd* fds, std::size_t count, int timeoutMs) {
#ifdef _WIN32
  return WSAPoll(fds, static_cast<ULONG>(count), timeoutMs);
#else
  int n;
  do n = ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
  while (n < 0 && errno == EINTR);
  return n;
#endif
}

bool waitFor(socket_t s, short events, int timeoutMs) {
  PollFd p{};
  p.fd = s;
  p.events = events;
  // A hang-up or error also counts as ready, so the caller's next recv or send sees the failure
  // itself.
  return pollMany(&p, 1, timeoutMs) > 0 && (p.revents & (events | POLLHUP | POLLERR));
}

long recvSome(socket_t s, char* buf, std::size_t len, bool peek) {
  long n;
  // The length is narrowed to int for Winsock's signature; on Windows the loop runs exactly once.
  do n = static_cast<long>(::recv(s, buf, static_cast<int>(len), peek ? MSG_PEEK : 0));
#ifdef _WIN32
  while (false);
#else
  while (n < 0 && errno == EINTR);
#endif
  return n;
}

long sendSome(socket_t s, const char* buf, std::size_t len) {
  long n;
  do n = static_cast<long>(::send(s, buf, static_cast<int>(len), kNoSignal));
#ifdef _WIN32
  while (false);
#else
  while (n < 0 && errno == EINTR);
#endif
  return n;
}

void closeSocket(socket_t s) {
  // Closing kInvalid does nothing, so a Waker whose setup failed can still be destroyed.
  if (s == kInvalid) return;
#ifdef _WIN32
  ::shutdown(s, SD_BOTH);
  ::closesocket(s);
#else
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
#endif
}

void setNoDelay(socket_t s) {
  int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

void peerAddress(socket_t s, bool local, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  ip.clear();
  port = 0;
  auto* sa = reinterpret_cast<sockaddr*>(&addr);
  if ((local ? ::getsockname(s, sa, &len) : ::getpeername(s, sa, &len)) != 0) return;
  char host[64], serv[16];
  // NI_NUMERICHOST and NI_NUMERICSERV keep getnameinfo from doing name lookups; on any failure ip
  // stays empty and port 0.
  if (::getnameinfo(sa, len, host, sizeof host, serv, sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0) return;
  ip = host;
  port = std::atoi(serv);
}

Waker::Waker() {
  s_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s_ == kInvalid) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Bound to a free loopback port and connected to itself, so only its own datagrams arrive.
  if (::bind(s_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(s_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::connect(s_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    closeSocket(s_);
    s_ = kInvalid;
    return;
  }
  // Non-blocking so drain's recv stops as soon as no datagram is left instead of waiting for the
  // next one.
  setNonBlocking(s_);
}

Waker::~Waker() { closeSocket(s_); }

void Waker::wake() {
  // A single byte is enough: waiters only need the socket to become readable.
  char b = 1;
  ::send(s_, &b, 1, 0);
}

void Waker::drain() {
  char buf[64];
  // Reads until recv returns no data or fails, which on this non-blocking socket happens once it
  // is empty.
  while (::recv(s_, buf, sizeof buf, 0) > 0) {
  }
}

}  // namespace quillora::sock
