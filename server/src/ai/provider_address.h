#pragma once
#include <optional>
#include <string>

namespace quillora {

// What the service needs to know about the configured provider address.
struct ProviderAddress {
  std::string scheme;  // "http" or "https"
  std::string host;    // without brackets for IPv6
  std::string port;    // as written, may be empty
  // This machine or the local network (loopback, private and link-local addresses, fc00::/7,
  // fe80::/10, and *.local names, which mDNS resolves only on the local link): a model server
  // of the writer's own, which needs no key.
  bool local = false;
  std::string label() const { return port.empty() ? host : host + ":" + port; }
};

// Nothing for an address that is not http(s)://host…
std::optional<ProviderAddress> parseProviderAddress(const std::string& baseUrl);

// {base}/chat/completions, without doubling a slash the user typed.
std::string chatCompletionsUrl(std::string baseUrl);

}  // namespace quillora
