#pragma once
// The few socket calls the connection layer makes, alike on POSIX and Winsock.
#include <httplib.h>  // socket_t and the platform's socket headers

#include <cstddef>
#include <string>

#ifdef _WIN32
using PollFd = WSAPOLLFD;
#else
#include <poll.h>
using PollFd = pollfd;
#endif

namespace quillora::sock {

constexpr socket_t kInvalid = INVALID_SOCKET;

int pollMany(PollFd* fds, std::size_t count, int timeoutMs);
// Waits up to timeoutMs for one socket; true when one of `events` is ready.
bool waitFor(socket_t s, short events, int timeoutMs);
// recv/send that never raise SIGPIPE; <0 on error, 0 on an orderly close (recv).
long recvSome(socket_t s, char* buf, std::size_t len, bool peek = false);
long sendSome(socket_t s, const char* buf, std::size_t len);
void closeSocket(socket_t s);
void setNoDelay(socket_t s);
// Peer or local address as text and port, "" and 0 when unknown.
void peerAddress(socket_t s, bool local, std::string& ip, int& port);

// A datagram socket that wakes a poll() from another thread: wake() makes it readable,
// drain() empties it.
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  bool valid() const { return s_ != kInvalid; }
  socket_t socket() const { return s_; }
  void wake();
  void drain();

 private:
  socket_t s_ = kInvalid;
};

}  // namespace quillora::sock
