/*
 * Reads the scheme, host and port from a provider base URL, decides whether that host is on this
 * machine or the local network, and builds the chat-completions endpoint. parseProviderAddress
 * lowercases the URL, isolates the authority, drops any user part and splits host from port. It
 * then hands the host to isLocalHost, which tries name suffixes, then dotted IPv4 ranges parsed by
 * ipv4, then a few IPv6 forms.
 */
#include "ai/provider_address.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillora {

namespace {

// The four numbers of a dotted IPv4 address; nothing for anything else.
std::optional<std::array<int, 4>> ipv4(const std::string& host) {
  std::array<int, 4> parts{};
  int n = 0;
  std::size_t i = 0;
  while (n < 4) {
    std::size_t start = i;
    int value = 0;
    while (i < host.size() && std::isdigit(static_cast<unsigned char>(host[i])) && i - start < 3) value = value * 10 + (host[i++] - '0');
    if (i == start || value > 255) return std::nullopt;
    parts[n++] = value;
    if (n < 4) {
      if (i >= host.size() || host[i] != '.') return std::nullopt;
      ++i;
    }
  }
  // Anything after the fourth group, such as a fifth group, rejects the host.
  if (i != host.size()) return std::nullopt;
  return parts;
}

bool endsWith(const std::string& s, const std::string& tail) {
  // The name must be strictly longer than the suffix, so a bare ".local" does not match.
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isLocalHost(const std::string& host) {
  if (host == "localhost" || endsWith(host, ".localhost") || endsWith(host, ".local")) return true;
  if (auto ip = ipv4(host)) {
    auto [a, b, c, d] = *ip;
    (void)c, (void)d;
    return a == 127 || a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || (a == 169 && b == 254);
  }
  if (host.find(':') == std::string::npos) return false;
  if (host == "::1") return true;
  // fc00::/7 (unique local) and fe80::/10 (link-local), by their first group.
  std::string first = host.substr(0, host.find(':'));
  // Only a full four-digit first group can carry the fc, fd or fe8 to feb prefixes; "fc0::" means
  // 0fc0 and stays out.
  if (first.size() != 4) return false;
  return first.compare(0, 2, "fc") == 0 || first.compare(0, 2, "fd") == 0 ||
         (first.compare(0, 2, "fe") == 0 && std::string("89ab").find(first[2]) != std::string::npos);
}

}  // namespace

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
  // With no /, ? or #, the npos length makes substr take the rest of the string.
  std::string authority = lower.substr(rest, lower.find_first_of("/?#", rest) - rest);
  // Credentials before the last @ are dropped, so only the host after them is judged.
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
  a.local = isLocalHost(a.host);
  return a;
}

std::string chatCompletionsUrl(std::string baseUrl) {
  while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
  return baseUrl + "/chat/completions";
}

}  // namespace quillora
