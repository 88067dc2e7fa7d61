#include "ai/provider_address.h"

#include <algorithm>
#include <cctype>

namespace quillora {

std::optional<ProviderAddress> parseProviderAddress(const std::string& baseUrl) {
  ProviderAddress a;
  std::string lower = baseUrl;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t rest;
  if (lower.rfind("https://", 0) == 0) {
    a.scheme = "https";
    rest = 8;
  } else if (lower.rfind("http://", 0) == 0) {
    a.scheme = "http";
    rest = 7;
  } else {
    return std::nullopt;
  }
  std::string authority = lower.substr(rest, lower.find_first_of("/?#", rest) - rest);
  if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    a.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':') a.port = authority.substr(close + 2);
  } else {
    auto colon = authority.find(':');
    a.host = authority.substr(0, colon);
    if (colon != std::string::npos) a.port = authority.substr(colon + 1);
  }
  if (a.host.empty()) return std::nullopt;
  a.local = a.host == "localhost" || a.host == "::1" || a.host.rfind("127.", 0) == 0;
  return a;
}

std::string chatCompletionsUrl(std::string baseUrl) {
  while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
  return baseUrl + "/chat/completions";
}

}  // namespace quillora
