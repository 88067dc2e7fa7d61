/*
 * Checks that Host and Origin name this machine's loopback service on the given port, and that a
 * content type is JSON, lowercasing input first so case never matters.
 */
#include "http/guards.h"

#include <cctype>
#include <string>

namespace quillora {

namespace {
bool isLoopbackAuthority(std::string_view authority, int port) {
  // The match is exact: for port 8080, "localhost:8080" passes, while "localhost", "localhost:80"
  // or "localhost:8080/" fail on size or suffix.
  const std::string p = ":" + std::to_string(port);
  for (std::string_view name : {"127.0.0.1", "localhost", "[::1]"}) {
    if (authority.size() == name.size() + p.size() && authority.substr(0, name.size()) == name &&
        authority.substr(name.size()) == p)
      return true;
  }
  return false;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

std::optional<Text> checkHost(std::string_view host, int port) {
  if (isLoopbackAuthority(lower(host), port)) return std::nullopt;
  return Text{"拒绝访问：请求的主机名不是本机服务地址", "Access refused: the request's host is not this local service"};
}

std::optional<Text> checkOrigin(std::string_view origin, int port) {
  std::string o = lower(origin);
  const std::string scheme = "http://";
  if (o.rfind(scheme, 0) == 0 && isLoopbackAuthority(std::string_view(o).substr(scheme.size()), port))
    return std::nullopt;
  return Text{"拒绝访问：请求来自其他网页", "Access refused: the request came from another web page"};
}

bool isJsonContentType(std::string_view contentType) {
  // Parameters after ';' and trailing spaces are cut, so "Application/JSON ; charset=utf-8"
  // matches.
  std::string ct = lower(contentType.substr(0, contentType.find(';')));
  while (!ct.empty() && ct.back() == ' ') ct.pop_back();
  return ct == "application/json";
}

}  // namespace quillora
