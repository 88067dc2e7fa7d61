#pragma once
#include <httplib.h>

#include "http/connection_stage.h"

namespace quillora {

// The library's view of a connection while one request is served: the bytes the stage
// already received first, then the socket, with read and write time limits.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(HttpConnection& c, int readTimeoutMs, int writeTimeoutMs)
      : c_(c), readMs_(readTimeoutMs), writeMs_(writeTimeoutMs) {}
  // What the request did not consume stays with the connection for the next one.
  ~ConnectionStream() override { c_.received.erase(0, used_); }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return c_.sock; }

 private:
  HttpConnection& c_;
  int readMs_, writeMs_;
  std::size_t used_ = 0;
};

}  // namespace quillora
