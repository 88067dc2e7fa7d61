#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quillora {

// Characters as the page counts them (UTF-16 units), which is what every budget counts.
std::size_t textChars(std::string_view s);

// The beginning of `s` within `budget` characters, never cutting a character in two.
std::string keepStartChars(std::string_view s, std::size_t budget);

// A 64-bit FNV-1a digest of `s` as 16 hex digits: stable across builds and platforms, so a
// stored one still matches the same text after an update.
std::string textDigest(std::string_view s);

}  // namespace quillora
