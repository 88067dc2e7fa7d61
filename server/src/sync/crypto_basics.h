#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillora::sync {

// Starts libsodium once per process; every function of this folder that uses it calls this
// first. Throws std::runtime_error when the library cannot start (no source of randomness).
void initSodium();

// The vault's data key: it encrypts every pack and manifest. Wiped from memory when dropped.
class DataKey {
 public:
  static constexpr std::size_t kSize = 32;
  static DataKey random();
  static DataKey fromBytes(const std::array<unsigned char, kSize>& bytes) { return DataKey(bytes); }
  ~DataKey();
  DataKey(const DataKey&) = default;
  DataKey& operator=(const DataKey&) = default;

  const unsigned char* data() const { return bytes_.data(); }
  bool operator==(const DataKey& other) const;  // in constant time

 private:
  explicit DataKey(const std::array<unsigned char, kSize>& bytes) : bytes_(bytes) {}
  std::array<unsigned char, kSize> bytes_;
};

std::string randomBytes(std::size_t n);

// The lower-case hex SHA-256 of the bytes: the name of a pack, the link from a manifest to
// the one before it.
std::string sha256Hex(std::string_view bytes);
bool isSha256Hex(std::string_view text);  // 64 lower-case hex digits

std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view text);  // lower-case only, whole bytes
std::string toBase64(std::string_view bytes);
std::optional<std::string> fromBase64(std::string_view text);  // standard alphabet, padded

}  // namespace quillora::sync
