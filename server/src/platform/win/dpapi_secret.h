#pragma once
// The AI key at rest on Windows: protected with DPAPI for the current user, so the settings
// file holds only text that this user on this machine can turn back into the key.
#include <optional>
#include <string>

namespace quillora::win {

// Base64 of the protected bytes; empty for an empty key. Throws std::runtime_error when
// the system refuses.
std::string protectSecret(const std::string& clear);

// The key, or nothing when the text is not base64 or does not unprotect (another user or
// another machine, or a damaged file).
std::optional<std::string> unprotectSecret(const std::string& stored);

}  // namespace quillora::win
