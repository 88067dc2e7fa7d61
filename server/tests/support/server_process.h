#pragma once
// The real service executable in a process of its own, as the desktop shell runs it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "support/http_client.h"
#include "support/test_service.h"

namespace quillora::test {

// Binds port 0 and lets it go again; the kernel does not hand the port out again at once.
int freePort();

class ServerProcess {
 public:
  // Serves root/web with its settings in root/config and its data in root/data.
  ServerProcess(const char* binary, int port, const std::filesystem::path& root);
  ~ServerProcess() { kill9(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool waitReady();
  // The exit status once the process has ended by itself within `limit`; nothing otherwise.
  std::optional<int> waitExit(std::chrono::milliseconds limit);
  json call(HttpClient& cli, const std::string& action, const json& params);
  void kill9();
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int port_;
  pid_t pid_ = -1;
};

}  // namespace quillora::test
