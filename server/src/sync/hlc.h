#pragma once
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sync/random_id.h"

namespace quillora::sync {

// A hybrid logical clock stamp: wall-clock milliseconds where the clocks agree, a counter
// where they do not, and the device that made it as the last tie-break. Stamps are totally
// ordered by (physicalMs, counter, device); no two devices make the same stamp, and one
// device's stamps only grow.
struct HlcStamp {
  std::int64_t physicalMs = 0;  // since 1970, never negative
  std::uint32_t counter = 0;
  DeviceId device;

  auto operator<=>(const HlcStamp&) const = default;
};

// Both encodings sort exactly as the stamps do: text by byte-wise string comparison (as
// SQLite compares TEXT), binary by memcmp.
//   text:   16 hex digits of physicalMs, '-', 8 of counter, '-', 32 of device (58 characters)
//   binary: 8 bytes of physicalMs, 4 of counter (both big-endian), 16 of device (28 bytes)
std::string encodeHlcText(const HlcStamp& stamp);
std::optional<HlcStamp> decodeHlcText(std::string_view text);
std::string encodeHlcBinary(const HlcStamp& stamp);
std::optional<HlcStamp> decodeHlcBinary(std::string_view bytes);
inline constexpr std::size_t kHlcTextSize = 58;
inline constexpr std::size_t kHlcBinarySize = 28;

class HybridClock {
 public:
  // Milliseconds since 1970; the system clock unless a test gives another.
  using PhysicalClock = std::function<std::int64_t()>;
  // How far a remote stamp may be ahead of our wall clock before it is not believed.
  static constexpr std::int64_t kMaxAheadMs = 10 * 60 * 1000;

  // `resumeFrom`: the highest stamp this device made or received before (kept by the
  // caller), so that stamps keep growing across restarts even when the wall clock went back.
  explicit HybridClock(DeviceId self, PhysicalClock physical = {}, std::optional<HlcStamp> resumeFrom = {});

  // A stamp for a local change (or a message sent): above every stamp made or received so far.
  HlcStamp now();

  // Takes in a stamp read from another device and returns a new local stamp above both.
  // A remote stamp more than kMaxAheadMs ahead of our wall clock counts as if it stood at
  // that limit, so one device with a clock set hours ahead cannot drag every other clock
  // along; `clamped` says this happened, for the caller to report.
  struct Receipt {
    HlcStamp stamp;
    bool clamped = false;
  };
  Receipt receive(const HlcStamp& remote);

  // The last stamp made; its device is ours.
  HlcStamp last() const { return {physical_, counter_, self_}; }

 private:
  std::int64_t wallNow() const;
  HlcStamp moveTo(std::int64_t physical);
  HlcStamp stepPast(std::int64_t physical, std::uint32_t counter);

  DeviceId self_;
  PhysicalClock physicalClock_;
  std::int64_t physical_ = 0;
  std::uint32_t counter_ = 0;
};

}  // namespace quillora::sync
