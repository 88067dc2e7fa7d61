#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quillora {

// The bytes of standard base64 text (RFC 4648 §4, padded or not), or nothing when the text is
// not base64: a character outside the alphabet, a wrong length, or bits left over after the
// last character.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace quillora
