#pragma once
#include <optional>
#include <string>

namespace quillora {

// What the service needs to know about the configured provider address.
struct ProviderAddress {
  std::string scheme;  // "http" or "https"
  std::string host;    // without brackets for IPv6
  std::string port;    // as written, may be empty
  bool local = false;  // this machine: a local model server, which needs no key
  std::string label() const { return port.empty() ? host : host + ":" + port; }
};

// Nothing for an address that is not http(s)://host…
std::optional<ProviderAddress> parseProviderAddress(const std::string& baseUrl);

// {base}/chat/completions, without doubling a slash the user typed.
std::string chatCompletionsUrl(std::string baseUrl);

}  // namespace quillora
