#include "http/connection_stream.h"

#include <algorithm>
#include <cstring>

namespace quillora {

bool ConnectionStream::is_readable() const {
  return used_ < c_.received.size() || sock::waitFor(c_.sock, POLLIN, readMs_);
}

// Writable and still there: a peer that hung up shows as readable with nothing to read,
// which is how a running answer learns that its reader has gone.
bool ConnectionStream::is_writable() const {
  if (!sock::waitFor(c_.sock, POLLOUT, writeMs_)) return false;
  if (!sock::waitFor(c_.sock, POLLIN, 0)) return true;
  char b;
  return sock::recvSome(c_.sock, &b, 1, /*peek=*/true) > 0;
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (used_ < c_.received.size()) {
    std::size_t n = std::min(size, c_.received.size() - used_);
    std::memcpy(ptr, c_.received.data() + used_, n);
    used_ += n;
    return static_cast<ssize_t>(n);
  }
  if (!sock::waitFor(c_.sock, POLLIN, readMs_)) return -1;
  return static_cast<ssize_t>(sock::recvSome(c_.sock, ptr, size));
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (!sock::waitFor(c_.sock, POLLOUT, writeMs_)) return -1;
  return static_cast<ssize_t>(sock::sendSome(c_.sock, ptr, size));
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sock::peerAddress(c_.sock, false, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sock::peerAddress(c_.sock, true, ip, port);
}

}  // namespace quillora
