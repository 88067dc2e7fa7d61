// Starts quillora-server and returns as soon as GET / answers 200: the time hyperfine
// measures is process start to first page. Usage: start_probe <server> <port>
// (PORT, QUILLORA_* must already be in the environment; PORT is overridden).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

static bool ready(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    if (write(fd, req.data(), req.size()) == static_cast<ssize_t>(req.size())) {
      char buf[64];
      ssize_t n = read(fd, buf, sizeof buf);
      ok = n >= 12 && std::memcmp(buf, "HTTP/1.1 200", 12) == 0;
    }
  }
  close(fd);
  return ok;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  int port = std::atoi(argv[2]);
  setenv("PORT", argv[2], 1);
  pid_t pid;
  char* args[] = {argv[1], nullptr};
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, args, environ) != 0) return 1;
  for (int i = 0; i < 20000 && !ready(port); ++i) usleep(200);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return 0;
}
