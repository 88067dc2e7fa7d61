#pragma once
#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace quillora::sync {

// 128 random bits, written as 32 lower-case hex digits: a vault's id, and a device's, which
// also names its folder in the target. Hex order is byte order, so ids sort the same as
// bytes and as text.
struct RandomId {
  static constexpr std::size_t kSize = 16;
  std::array<unsigned char, kSize> bytes{};

  static RandomId generate();
  static std::optional<RandomId> fromHex(std::string_view text);
  static std::optional<RandomId> fromBytes(std::string_view raw);
  std::string hex() const;
  std::string_view raw() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

  auto operator<=>(const RandomId&) const = default;
};

using DeviceId = RandomId;
using VaultId = RandomId;

}  // namespace quillora::sync
