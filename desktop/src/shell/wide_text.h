#pragma once
// UTF-8 from the wide strings of the Windows APIs and paths, written without them so that it
// is tested on every platform.
#include <optional>
#include <string>
#include <string_view>

namespace quillora {

// Unpaired surrogates become U+FFFD.
std::string utf8_from_wide(std::wstring_view text);

// Nothing when the text holds an unpaired surrogate (not valid Unicode).
std::optional<std::string> strict_utf8_from_wide(std::wstring_view text);

// UTF-16 (or UTF-32 where wchar_t is 32 bits) from UTF-8; invalid bytes become U+FFFD.
std::wstring wide_from_utf8(std::string_view text);

}  // namespace quillora
