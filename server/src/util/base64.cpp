/*
 * Decodes standard base64 through a 256-entry table that maps each alphabet character to its 6-bit
 * value and everything else to -1. It shifts 6 bits at a time into an accumulator and emits a byte
 * whenever 8 are ready.
 */
#include "util/base64.h"

#include <array>

namespace quillora {

namespace {

constexpr std::array<signed char, 256> makeTable() {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = -1;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  return t;
}

constexpr auto kTable = makeTable();

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
  // Up to two '=' are stripped, and only when the length is a multiple of four. A '=' left
  // anywhere else fails the table lookup.
  if (text.size() % 4 == 0 && !text.empty()) {
    if (text.back() == '=') text.remove_suffix(1);
    if (text.back() == '=') text.remove_suffix(1);
  }
  // One leftover character carries 6 bits, which is too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  unsigned buffer = 0;
  int bits = 0;
  for (char ch : text) {
    int v = kTable[static_cast<unsigned char>(ch)];
    if (v < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    // For example, "QQ" gives 16 and then 16, which makes 1040 with 12 bits. 1040>>4 = 65 ('A')
    // leaves 4 bits, all zero, so the input is accepted. "QR" leaves 1 in those bits and is
    // rejected.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  // A final character may only carry bits that pad the last byte: they must be zero.
  if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace quillora
