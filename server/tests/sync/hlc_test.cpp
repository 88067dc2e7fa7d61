// The hybrid logical clock: its rules as tables, and encodings that sort as the stamps do.
#include "sync/hlc.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quillora::sync {
namespace {

constexpr std::uint32_t kFull = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kAhead = HybridClock::kMaxAheadMs;

DeviceId device(unsigned char first, unsigned char last) {
  DeviceId id;
  id.bytes.front() = first;
  id.bytes.back() = last;
  return id;
}
const DeviceId kLocal = device(0x11, 0x01);
const DeviceId kRemote = device(0x22, 0x02);

struct ReceiveCase {
  const char* name;
  std::int64_t localMs;
  std::uint32_t localCounter;
  std::int64_t wall;
  std::int64_t remoteMs;
  std::uint32_t remoteCounter;
  std::int64_t wantMs;
  std::uint32_t wantCounter;
  bool wantClamped;
};

TEST(Hlc, ReceiveFollowsTheRules) {
  const ReceiveCase cases[] = {
      {"wall clock ahead of both", 1000, 5, 2000, 1500, 7, 2000, 0, false},
      {"remote ahead of both", 1000, 5, 1000, 1500, 7, 1500, 8, false},
      {"same ms as the remote", 1500, 3, 1000, 1500, 7, 1500, 8, false},
      {"same ms, our counter higher", 1500, 9, 1000, 1500, 7, 1500, 10, false},
      {"we are ahead", 2000, 4, 1000, 1500, 7, 2000, 5, false},
      {"remote exactly at the limit", 0, 0, 1000, 1000 + kAhead, 7, 1000 + kAhead, 8, false},
      {"remote one ms past the limit", 0, 0, 1000, 1001 + kAhead, 7, 1000 + kAhead, 1, true},
      {"remote two hours ahead", 0, 0, 1000, 1000 + 2 * 3600 * 1000, 3, 1000 + kAhead, 1, true},
      {"clamped, our clock already past the limit", 700000, 2, 1000, 5 * 3600 * 1000, 0, 700000, 3, true},
      {"our counter full", 1500, kFull, 1000, 1500, 2, 1501, 0, false},
      {"remote counter full", 1000, 0, 1000, 1500, kFull, 1501, 0, false},
      {"remote at the largest time there is", 0, 0, 1000, std::numeric_limits<std::int64_t>::max(), kFull,
       1000 + kAhead, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::int64_t wall = c.wall;
    HybridClock clock(kLocal, [&] { return wall; }, HlcStamp{c.localMs, c.localCounter, kLocal});
    auto got = clock.receive({c.remoteMs, c.remoteCounter, kRemote});
    EXPECT_EQ(got.stamp.physicalMs, c.wantMs);
    EXPECT_EQ(got.stamp.counter, c.wantCounter);
    EXPECT_EQ(got.stamp.device, kLocal);
    EXPECT_EQ(got.clamped, c.wantClamped);
    EXPECT_EQ(clock.last(), got.stamp);
    EXPECT_LT((HlcStamp{c.localMs, c.localCounter, kLocal}), got.stamp);
  }
}

TEST(Hlc, LocalStampsAlwaysGrowWhateverTheWallClockDoes) {
  struct Step {
    std::int64_t wall;
    std::int64_t wantMs;
    std::uint32_t wantCounter;
  };
  const Step steps[] = {
      {1000, 1000, 0}, {1000, 1000, 1}, {1001, 1001, 0},  // the usual run
      {999, 1001, 1},  {999, 1001, 2},                    // the wall clock went back
      {-5, 1001, 3},                                      // and before 1970
      {2000, 2000, 0},
  };
  std::int64_t wall = 0;
  HybridClock clock(kLocal, [&] { return wall; });
  for (const auto& s : steps) {
    SCOPED_TRACE(s.wall);
    wall = s.wall;
    auto stamp = clock.now();
    EXPECT_EQ(stamp.physicalMs, s.wantMs);
    EXPECT_EQ(stamp.counter, s.wantCounter);
    EXPECT_EQ(stamp.device, kLocal);
  }
}

TEST(Hlc, AResumedClockContinuesAboveItsLastStamp) {
  HybridClock clock(kLocal, [] { return std::int64_t{1000}; }, HlcStamp{5000, 3, kLocal});
  EXPECT_EQ(clock.now(), (HlcStamp{5000, 4, kLocal}));
  HybridClock full(kLocal, [] { return std::int64_t{1000}; }, HlcStamp{5000, kFull, kLocal});
  EXPECT_EQ(full.now(), (HlcStamp{5001, 0, kLocal}));
}

TEST(Hlc, BothEncodingsSortAsTheStampsDoAndReadBack) {
  // Strictly increasing. The devices differ in their first and last bytes, so that an
  // encoding reading the id backwards, or as a number of the wrong width, would sort wrongly.
  const DeviceId low = device(0x00, 0xff), high = device(0x01, 0x00);
  const std::vector<HlcStamp> ordered = {
      {0, 0, low},
      {0, 0, high},
      {0, 1, low},
      {0, 256, low},
      {0, kFull, low},
      {1, 0, low},
      {255, 0, high},
      {256, 0, low},
      {std::int64_t{1} << 32, 0, low},
      {1767225600000, 0, low},
      {std::numeric_limits<std::int64_t>::max(), kFull, high},
  };
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const auto& a = ordered[i];
    std::string text = encodeHlcText(a), binary = encodeHlcBinary(a);
    EXPECT_EQ(text.size(), kHlcTextSize);
    EXPECT_EQ(binary.size(), kHlcBinarySize);
    EXPECT_EQ(decodeHlcText(text), a) << text;
    EXPECT_EQ(decodeHlcBinary(binary), a) << text;
    for (std::size_t j = i + 1; j < ordered.size(); ++j) {
      const auto& b = ordered[j];
      SCOPED_TRACE(text + " < " + encodeHlcText(b));
      EXPECT_LT(a, b);
      EXPECT_LT(text, encodeHlcText(b));
      EXPECT_LT(binary, encodeHlcBinary(b));
    }
  }
  EXPECT_EQ(encodeHlcText({0x1a2b, 3, high}), "0000000000001a2b-00000003-01000000000000000000000000000000");
}

TEST(Hlc, DecodingRefusesWhatNoStampEncodesTo) {
  const std::string good = encodeHlcText({1767225600000, 7, kRemote});
  ASSERT_TRUE(decodeHlcText(good));
  const std::string bad[] = {
      "",
      good.substr(1),
      good + "0",
      "0000019B78E2C000" + good.substr(16),               // upper case
      good.substr(0, 16) + "_" + good.substr(17),         // another separator
      "8000000000000000" + good.substr(16),               // past the largest time
      good.substr(0, 26) + "g" + good.substr(27),         // not hex
      good.substr(0, 17) + "-0000007-" + good.substr(26), // fields shifted
  };
  for (const auto& text : bad) EXPECT_FALSE(decodeHlcText(text)) << text;

  const std::string binary = encodeHlcBinary({1767225600000, 7, kRemote});
  EXPECT_FALSE(decodeHlcBinary(binary.substr(1)));
  EXPECT_FALSE(decodeHlcBinary(binary + '\0'));
  EXPECT_FALSE(decodeHlcBinary('\x80' + binary.substr(1)));
}

}  // namespace
}  // namespace quillora::sync
