#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quillora::test {

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;

struct HttpResult {
  int status = 0;
  std::string body;
  Headers headers;
};

// A plain HTTP/1.1 client for the tests: one keep-alive connection to a loopback port, opened
// again when the server has closed it. Adds a Host header naming that port unless given one.
// Nothing when the exchange failed or took longer than the time limit.
class HttpClient {
 public:
  // The timeout is a safety net for a hung service, never what a test measures: a busy machine
  // under sanitizers imports 2,000,000 characters in over 10 s.
  explicit HttpClient(int port, std::chrono::milliseconds timeout = std::chrono::minutes(3));
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  std::optional<HttpResult> get(const std::string& target, const Headers& headers = {});
  std::optional<HttpResult> post(const std::string& target, const Headers& headers, const std::string& body,
                                 const std::string& contentType);
  std::optional<HttpResult> send(const std::string& method, const std::string& target, const Headers& headers,
                                 const std::string& body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillora::test
