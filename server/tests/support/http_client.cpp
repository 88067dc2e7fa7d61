// The tests' HTTP client; the only test file that sees Boost.Beast.
#include <utility>  // before Asio: Boost 1.74's headers miss it under GCC 12 in C++20

#include "support/http_client.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>

namespace quillora::test {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Compares header names letter by letter after lowering each byte, so the header multimap treats
// "Host" and "host" as one key.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// Keeps one io_context and at most one open stream; an empty stream means the next send must
// connect first.
struct HttpClient::Impl {
  int port;
  std::chrono::milliseconds timeout;
  net::io_context ioc;
  std::optional<beast::tcp_stream> stream;
  beast::flat_buffer buffer;

  // Runs the queued operations to their end; false when one failed or timed out.
  bool finish(beast::error_code& ec) {
    // run() leaves the context stopped once it runs out of work, so it is restarted before every
    // run.
    ioc.restart();
    ioc.run();
    return !ec;
  }

  // Each connection gets a new stream and an empty read buffer, so no bytes left over from a
  // closed connection are parsed.
  bool connect() {
    stream.emplace(ioc);
    buffer.clear();
    beast::error_code ec;
    // The deadline also covers the connect, so a port nobody answers on fails after the timeout.
    stream->expires_after(timeout);
    stream->async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
                          [&](beast::error_code e) { ec = e; });
    if (!finish(ec)) {
      stream.reset();
      return false;
    }
    stream->socket().set_option(tcp::no_delay(true), ec);
    return true;
  }

  std::optional<HttpResult> exchange(http::request<http::string_body>& req) {
    beast::error_code ec;
    stream->expires_after(timeout);
    http::async_write(*stream, req, [&](beast::error_code e, std::size_t) { ec = e; });
    if (!finish(ec)) return std::nullopt;
    http::response_parser<http::string_body> parser;
    // Beast limits response bodies by default; removing the limit lets tests read large exports
    // whole.
    parser.body_limit(boost::none);
    // A HEAD reply carries a Content-Length but no body, so the parser must not wait for one.
    parser.skip(req.method() == http::verb::head);
    stream->expires_after(timeout);
    http::async_read(*stream, buffer, parser, [&](beast::error_code e, std::size_t) { ec = e; });
    if (!finish(ec)) return std::nullopt;
    auto& res = parser.get();
    HttpResult out;
    out.status = static_cast<int>(res.result_int());
    out.body = std::move(res.body());
    for (const auto& f : res) out.headers.emplace(std::string(f.name_string()), std::string(f.value()));
    // When the server says it will close, dropping the stream makes the next send connect afresh.
    if (!res.keep_alive()) stream.reset();
    return out;
  }
};

HttpClient::HttpClient(int port, std::chrono::milliseconds timeout) : impl_(std::make_unique<Impl>()) {
  impl_->port = port;
  impl_->timeout = timeout;
}

HttpClient::~HttpClient() = default;

std::optional<HttpResult> HttpClient::send(const std::string& method, const std::string& target, const Headers& headers,
                                           const std::string& body) {
  http::request<http::string_body> req;
  req.method_string(method);
  req.target(target);
  req.version(11);
  // A Host header naming the loopback port is added only when the caller gave none; the
  // case-insensitive lookup also finds "host".
  if (headers.find("Host") == headers.end()) req.set(http::field::host, "127.0.0.1:" + std::to_string(impl_->port));
  for (const auto& [name, value] : headers) req.insert(name, value);
  req.body() = body;
  // prepare_payload sets Content-Length, so a POST or PUT with an empty body still states zero.
  if (!body.empty() || method == "POST" || method == "PUT") req.prepare_payload();
  // A kept connection the server has closed meanwhile fails at once: try once more afresh.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool reused = impl_->stream.has_value();
    if (!reused && !impl_->connect()) return std::nullopt;
    if (auto res = impl_->exchange(req)) return res;
    impl_->stream.reset();
    // A failure on a fresh connection is not retried; only a reused one gets the second attempt.
    if (!reused) break;
  }
  return std::nullopt;
}

std::optional<HttpResult> HttpClient::get(const std::string& target, const Headers& headers) {
  return send("GET", target, headers, "");
}

std::optional<HttpResult> HttpClient::post(const std::string& target, const Headers& headers, const std::string& body,
                                           const std::string& contentType) {
  Headers h = headers;
  // The content type is a default; a caller's own header, in any letter case, wins.
  if (h.find("Content-Type") == h.end()) h.emplace("Content-Type", contentType);
  return send("POST", target, h, body);
}

}  // namespace quillora::test
