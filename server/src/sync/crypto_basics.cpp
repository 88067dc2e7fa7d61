/*
 * Wraps libsodium for the sync code: a 32-byte data key wiped on destruction, random bytes,
 * lower-case hex SHA-256, and hex and Base64 conversion. Functions that use randomness, hashing or
 * Base64 call initSodium first, whose static local runs sodium_init once per process. The hex
 * decoder accepts lower case only, so each byte string has one hex spelling.
 */
#include "sync/crypto_basics.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace quillora::sync {

// The first result of sodium_init is cached, so a failure throws again on every later call. A
// return of 1 (already started) passes just like 0.
void initSodium() {
  static const int started = sodium_init();
  if (started < 0) throw std::runtime_error("libsodium could not start");
}

// The stack array is wiped after being copied into the key, so that copy does not outlive the
// call.
DataKey DataKey::random() {
  initSodium();
  std::array<unsigned char, kSize> bytes;
  crypto_aead_xchacha20poly1305_ietf_keygen(bytes.data());
  DataKey key(bytes);
  sodium_memzero(bytes.data(), bytes.size());
  return key;
}

DataKey::~DataKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

// sodium_memcmp takes the same time wherever the bytes differ, so timing does not show how much of
// a key matched.
bool DataKey::operator==(const DataKey& other) const {
  return sodium_memcmp(bytes_.data(), other.bytes_.data(), kSize) == 0;
}

std::string randomBytes(std::size_t n) {
  initSodium();
  std::string out(n, '\0');
  randombytes_buf(out.data(), n);
  return out;
}

std::string sha256Hex(std::string_view bytes) {
  initSodium();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return toHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Upper-case digits fail, matching what fromHex accepts.
bool isSha256Hex(std::string_view text) {
  return text.size() == 2 * crypto_hash_sha256_BYTES &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string toHex(std::string_view bytes) {
  // sodium_bin2hex writes a terminating NUL, so the buffer is one byte longer than the digits and
  // that byte is popped.
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  out.pop_back();
  return out;
}

std::optional<std::string> fromHex(std::string_view text) {
  // sodium_hex2bin takes either case; names and ids are written in lower case only, so that
  // one id has one spelling.
  if (text.size() % 2 != 0 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
    return std::nullopt;
  std::string out(text.size() / 2, '\0');
  std::size_t len = 0;
  // With the digits already checked and no characters to ignore, len must still cover the whole
  // buffer, or the text is refused.
  if (sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                     &len, nullptr) != 0 ||
      len != out.size())
    return std::nullopt;
  return out;
}

std::string toBase64(std::string_view bytes) {
  initSodium();
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  // The encoded length counts the trailing NUL, which is removed below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> fromBase64(std::string_view text) {
  initSodium();
  // Every 4 characters decode to at most 3 bytes; the extra 3 cover a length that is not a
  // multiple of four.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // end must reach the end of the text, otherwise decoding stops at a non-Base64 character and the
  // rest is refused rather than ignored.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

}  // namespace quillora::sync
