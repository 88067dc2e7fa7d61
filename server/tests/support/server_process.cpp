/*
 * Runs the real service binary as a child process and talks to it over HTTP. The constructor
 * spawns it with an environment that points its web root, settings and data under one root folder.
 * waitReady polls the root page until it answers 200. waitExit reaps the child when it ends by
 * itself, and kill9 ends and reaps it on demand, which the destructor also does.
 */
#include "support/server_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char** environ;

namespace quillora::test {

namespace fs = std::filesystem;

// Binding to port 0 makes the kernel pick a free port, which getsockname then reads back.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

ServerProcess::ServerProcess(const char* binary, int port, const fs::path& root) : port_(port) {
  // Only these five variables are passed, so the child sees no other environment.
  std::vector<std::string> env = {"PORT=" + std::to_string(port), "HOST=127.0.0.1",
                                  "QUILLORA_WEB_ROOT=" + (root / "web").string(),
                                  "QUILLORA_CONFIG_DIR=" + (root / "config").string(),
                                  "QUILLORA_DATA_DIR=" + (root / "data").string()};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(binary), nullptr};
  // On a failed spawn pid_ stays -1, so waitExit and kill9 do nothing.
  if (posix_spawn(&pid_, binary, nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
}

bool ServerProcess::waitReady() {
  // Up to 100 tries, each a new client with a one-second limit, with 50 ms between tries.
  for (int i = 0; i < 100; ++i) {
    HttpClient cli(port_, std::chrono::seconds(1));
    if (auto r = cli.get("/"); r && r->status == 200) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::optional<int> ServerProcess::waitExit(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    // WNOHANG returns at once while the child still runs; a child ended by a signal gives no exit
    // status.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

json ServerProcess::call(HttpClient& cli, const std::string& action, const json& params) {
  auto r = cli.post("/api/" + action, {}, params.dump(), "application/json");
  // Null when no reply came; a body that is not JSON parses to a discarded value instead of
  // throwing.
  if (!r) return nullptr;
  return json::parse(r->body, nullptr, false);
}

void ServerProcess::kill9() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

}  // namespace quillora::test
