#pragma once
// The key of one start: the shell makes it, hands it to the service in its environment and
// to the page (the bridge, or the first address of a browser), and every call to the
// service's actions carries it. Another program of this computer, even another user's
// browser, reaches the port but not the key. It is never written to a log.
#include <cstddef>
#include <string>

#include "shell/result.h"

namespace quillora {

inline constexpr const char* kAccessTokenVariable = "QUILLORA_ACCESS_TOKEN";
inline constexpr const char* kAccessTokenHeader = "X-Quillora-Token";
inline constexpr std::size_t kAccessTokenBytes = 32;

// Fills `out` from the system's cryptographic random source (platform code).
Status fill_random(unsigned char* out, std::size_t size);

// 256 random bits as 64 lower-case hex characters.
Result<std::string> make_access_token();

// Whether `text` has the form make_access_token gives (and so is safe in a URL and a script).
bool is_access_token(const std::string& text);

// The address a browser opens first: the page takes the key from it, then removes it from
// the address bar.
std::string address_with_token(const std::string& url, const std::string& token);

}  // namespace quillora
