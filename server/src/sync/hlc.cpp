/*
 * Converts hybrid logical clock stamps to and from fixed-width hex text and big-endian binary, and
 * runs the clock that issues them. HybridClock keeps the last issued (physical_, counter_) pair.
 * Both now() and receive() read the clamped wall time through wallNow(), choose the highest
 * candidate time, and finish in moveTo or stepPast, the only methods that change that pair. moveTo
 * starts a new millisecond at counter 0, and stepPast adds one to the counter. Both decoders
 * refuse a physical value above the int64 maximum, so the cast back to signed stays non-negative.
 */
#include "sync/hlc.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "sync/bytes.h"
#include "sync/crypto_basics.h"

namespace quillora::sync {

namespace {

// The largest physicalMs a decoded stamp may hold. Anything above it would turn negative when cast
// to int64.
constexpr std::uint64_t kMaxPhysical = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Writes `bytes` big-endian bytes and then hex-encodes them, so the digit count is fixed (8 bytes
// give 16 digits). The leading zeros keep byte-wise text order equal to numeric order.
std::string hexField(std::uint64_t value, int bytes) {
  std::string raw;
  putBigEndian(raw, value, bytes);
  return toHex(raw);
}

// Reads as many big-endian bytes as the hex decoded to. Callers pass slices of 16 or 8 digits, so
// the width is 8 or 4. It returns nothing when fromHex or the reader fails.
std::optional<std::uint64_t> readHexField(std::string_view text) {
  auto raw = fromHex(text);
  std::uint64_t value = 0;
  if (!raw || !ByteReader(*raw).bigEndian(value, static_cast<int>(raw->size()))) return std::nullopt;
  return value;
}

}  // namespace

std::string encodeHlcText(const HlcStamp& s) {
  // For example, physicalMs 1 and counter 2 give "0000000000000001-00000002-" followed by the
  // device's hex.
  return hexField(static_cast<std::uint64_t>(s.physicalMs), 8) + '-' + hexField(s.counter, 4) + '-' + s.device.hex();
}

std::optional<HlcStamp> decodeHlcText(std::string_view text) {
  // The layout is digits 0–15, a dash at 16, digits 17–24, a dash at 25, and the device from 26 to
  // the end.
  if (text.size() != kHlcTextSize || text[16] != '-' || text[25] != '-') return std::nullopt;
  auto physical = readHexField(text.substr(0, 16));
  auto counter = readHexField(text.substr(17, 8));
  auto device = RandomId::fromHex(text.substr(26));
  if (!physical || *physical > kMaxPhysical || !counter || !device) return std::nullopt;
  return HlcStamp{static_cast<std::int64_t>(*physical), static_cast<std::uint32_t>(*counter), *device};
}

std::string encodeHlcBinary(const HlcStamp& s) {
  std::string out;
  // The field order matches the struct's comparison order (physical, counter, device), so memcmp
  // of two encodings orders them as the stamps.
  putBigEndian(out, static_cast<std::uint64_t>(s.physicalMs), 8);
  putBigEndian(out, s.counter, 4);
  out += s.device.raw();
  return out;
}

std::optional<HlcStamp> decodeHlcBinary(std::string_view bytes) {
  // With exactly kHlcBinarySize bytes, the reads below consume 8 bytes, then 4, then the device's
  // bytes, to the end of the input.
  if (bytes.size() != kHlcBinarySize) return std::nullopt;
  ByteReader in(bytes);
  std::uint64_t physical = 0, counter = 0;
  std::string_view device;
  in.bigEndian(physical, 8);
  in.bigEndian(counter, 4);
  in.take(RandomId::kSize, device);
  if (physical > kMaxPhysical) return std::nullopt;
  return HlcStamp{static_cast<std::int64_t>(physical), static_cast<std::uint32_t>(counter), *RandomId::fromBytes(device)};
}

HybridClock::HybridClock(DeviceId self, PhysicalClock physical, std::optional<HlcStamp> resumeFrom)
    : self_(self), physicalClock_(std::move(physical)) {
  // Without resumeFrom the clock starts at (0, 0), so the first now() moves to the wall time. The
  // resumed stamp's device is not kept: stamps always carry self_.
  if (resumeFrom) {
    physical_ = resumeFrom->physicalMs;
    counter_ = resumeFrom->counter;
  }
}

std::int64_t HybridClock::wallNow() const {
  std::int64_t ms = physicalClock_ ? physicalClock_()
                                   : std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count();
  // A clock reading below 0 becomes 0. The top is lowered by kMaxAheadMs so that wall +
  // kMaxAheadMs in receive cannot overflow.
  return std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::int64_t>::max() - kMaxAheadMs);
}

HlcStamp HybridClock::moveTo(std::int64_t physical) {
  physical_ = physical;
  counter_ = 0;
  return last();
}

// The next stamp after (physical, counter). A full counter rolls over into the next
// millisecond, so stamps keep growing whatever a remote sent.
HlcStamp HybridClock::stepPast(std::int64_t physical, std::uint32_t counter) {
  // For example, (1000, 4294967295) steps to (1001, 0) rather than wrapping the counter back below
  // the last stamp.
  if (counter == std::numeric_limits<std::uint32_t>::max()) return moveTo(physical + 1);
  physical_ = physical;
  counter_ = counter + 1;
  return last();
}

HlcStamp HybridClock::now() {
  const std::int64_t wall = wallNow();
  // For example, with a last stamp of (1000, 3), a wall time of 1005 gives (1005, 0), while a wall
  // time of 999 or 1000 gives (1000, 4).
  return wall > physical_ ? moveTo(wall) : stepPast(physical_, counter_);
}

HybridClock::Receipt HybridClock::receive(const HlcStamp& remote) {
  const std::int64_t wall = wallNow();
  const std::int64_t limit = wall + kMaxAheadMs;
  // The limit is wall + 600000 ms. A remote physical time beyond it is not believed.
  const bool clamped = remote.physicalMs > limit;
  // A clamped remote keeps no counter: it belonged to a time we do not believe.
  const std::int64_t theirs = clamped ? limit : remote.physicalMs;
  const std::uint32_t theirCounter = clamped ? 0 : remote.counter;

  // Example: ours is (1000, 5), the remote is (1000, 9) and the wall is 990. The top is 1000,
  // shared by both, so the result is stepPast(1000, 9), giving (1000, 10). With a wall of 1005 the
  // wall alone is highest, giving (1005, 0).
  const std::int64_t top = std::max({physical_, theirs, wall});
  HlcStamp stamp = top == physical_ && top == theirs ? stepPast(top, std::max(counter_, theirCounter))
                   : top == physical_               ? stepPast(top, counter_)
                   : top == theirs                  ? stepPast(top, theirCounter)
                                                    : moveTo(top);
  return {stamp, clamped};
}

}  // namespace quillora::sync
