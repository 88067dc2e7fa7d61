// The readiness probe against a local listener that answers with the fuzzer's bytes: the
// service counts as ready exactly when the reply starts with "HTTP/1.1 200", whatever else
// (or however little) arrives.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "fuzz_check.h"
#include "shell/readiness_probe.h"

namespace {

int listener(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 16);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static std::uint16_t port = 0;
  static int fd = listener(port);
  std::string reply(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 64));
  std::thread server([&] {
    int c = ::accept(fd, nullptr, nullptr);
    if (c < 0) return;
    char buf[512];
    (void)::recv(c, buf, sizeof buf, 0);
    (void)::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(c);
  });
  bool ready = quillora::probe_once(port, std::chrono::milliseconds(1000));
  server.join();
  bool expected = reply.size() >= 12 && std::memcmp(reply.data(), "HTTP/1.1 200", 12) == 0;
  FUZZ_CHECK(ready == expected, "ready exactly when the reply starts with HTTP/1.1 200");
  return 0;
}
