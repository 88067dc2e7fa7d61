// Packs: what goes in comes out, and a copy that is not exactly the one written, under its
// own name, is refused for its reason before anything of it is used.
#include "sync/pack.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <zstd.h>

#include <cctype>
#include <limits>
#include <optional>
#include <random>
#include <set>

#include "sync/pack_envelope.h"
#include "sync/zstd_frame.h"

namespace quillora::sync {
namespace {

DataKey fixedKey(unsigned char seed) {
  std::array<unsigned char, DataKey::kSize> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(seed + i);
  return DataKey::fromBytes(bytes);
}
const DataKey kKey = fixedKey(1);

std::string noise(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen());
  return out;
}

EncodedPack encode(std::vector<PackRecord> records, const PackLimits& limits = {}) {
  auto pack = encodePack(std::move(records), kKey, limits);
  EXPECT_TRUE(pack.ok()) << pack.error().detail;
  return std::move(pack).value();
}

SyncErrorKind refusal(const SyncResult<std::vector<PackRecord>>& decoded) {
  EXPECT_FALSE(decoded.ok());
  return decoded.ok() ? SyncErrorKind{} : decoded.error().kind;
}

TEST(Pack, RecordsComeBackGroupedByKeyInTheirOrder) {
  const std::vector<PackRecord> given = {
      {1, "p2", "第二段 v1"},
      {1, "p1", "第一段 v1"},
      {2, "p2", "第二段 v2"},
      {1, "p1", std::string("binary\0with NULs\xff", 17)},
      {9, "", ""},
      {1, "p1", "第一段 v3"},
  };
  EncodedPack pack = encode(given);
  EXPECT_TRUE(isSha256Hex(pack.name));
  EXPECT_EQ(pack.name, sha256Hex(pack.bytes));

  auto decoded = decodePack(pack.name, pack.bytes, kKey);
  ASSERT_TRUE(decoded.ok()) << decoded.error().detail;
  const std::vector<PackRecord> want = {given[4], given[1], given[3], given[5], given[0], given[2]};
  EXPECT_EQ(decoded.value(), want);

  // A pack of nothing is still a pack; the same records pack to other bytes each time (a
  // fresh stream header), so names never collide.
  EncodedPack empty = encode({});
  EXPECT_EQ(decodePack(empty.name, empty.bytes, kKey).value(), std::vector<PackRecord>{});
  EXPECT_NE(encode(given).name, pack.name);
}

TEST(Pack, NoTextInTheFile) {
  EncodedPack pack = encode({{1, "paragraph-7f3a", std::string(300, 'a') + "秘密的情节"}});
  EXPECT_EQ(pack.bytes.find("paragraph-7f3a"), std::string::npos);
  EXPECT_EQ(pack.bytes.find("秘密"), std::string::npos);
  EXPECT_EQ(pack.bytes.find("aaaa"), std::string::npos);
}

// A pack of three chunks, so that flips and cuts reach the second and last chunks too.
EncodedPack threeChunkPack() { return encode({{1, "k", noise(2 * kPackChunkBytes + 5000, 7)}}); }

TEST(Pack, AFlippedByteAnywhereIsRefused) {
  const EncodedPack pack = threeChunkPack();
  const std::size_t chunk = kPackChunkBytes + crypto_secretstream_xchacha20poly1305_ABYTES;
  const std::size_t firstChunk = 5 + crypto_secretstream_xchacha20poly1305_HEADERBYTES;
  std::set<std::size_t> positions;
  for (std::size_t i = 0; i < 200; ++i) positions.insert(i);
  for (std::size_t i = 0; i < pack.bytes.size(); i += 997) positions.insert(i);
  for (std::size_t edge : {firstChunk + chunk, firstChunk + 2 * chunk})
    for (std::size_t i = edge - 3; i < edge + 3; ++i) positions.insert(i);
  for (std::size_t i = pack.bytes.size() - 40; i < pack.bytes.size(); ++i) positions.insert(i);

  for (std::size_t at : positions) {
    for (unsigned char mask : {0x01, 0x80}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(mask));
      std::string damaged = pack.bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ mask);
      EXPECT_EQ(refusal(decodePack(pack.name, damaged, kKey)), SyncErrorKind::NameMismatch);
      // Even under a name that fits the damaged bytes, the seal refuses them.
      const SyncErrorKind want = at < 4               ? SyncErrorKind::Malformed
                                 : at == 4 && mask == 1 ? SyncErrorKind::Malformed  // version 0
                                 : at == 4              ? SyncErrorKind::UnsupportedVersion
                                                        : SyncErrorKind::NotAuthentic;
      EXPECT_EQ(refusal(decodePack(sha256Hex(damaged), damaged, kKey)), want);
    }
  }
}

TEST(Pack, ACutCopyIsRefusedWhereverItWasCut) {
  // Cut through the envelope of a payload of two and a half chunks, then read it as a whole
  // file under its own (wrong) name and under the name of the cut bytes.
  const std::string payload = noise(2 * kPackChunkBytes + kPackChunkBytes / 2, 3);
  const std::string file = sealPackPayload(payload, kKey);
  ASSERT_EQ(openPackPayload(file, kKey).value(), payload);
  const std::size_t head = 5 + crypto_secretstream_xchacha20poly1305_HEADERBYTES;
  const std::size_t chunk = kPackChunkBytes + crypto_secretstream_xchacha20poly1305_ABYTES;
  struct Cut {
    std::size_t keep;
    SyncErrorKind want;
  };
  const Cut cuts[] = {
      {0, SyncErrorKind::Truncated},
      {3, SyncErrorKind::Truncated},
      {5, SyncErrorKind::Truncated},
      {head, SyncErrorKind::Truncated},
      {head + 10, SyncErrorKind::Truncated},
      {head + chunk / 2, SyncErrorKind::NotAuthentic},
      {head + chunk, SyncErrorKind::Truncated},  // between two chunks: only the missing final tag tells
      {head + chunk + 1, SyncErrorKind::NotAuthentic},
      {head + 2 * chunk, SyncErrorKind::Truncated},
      {file.size() - 1, SyncErrorKind::NotAuthentic},
  };
  const std::string name = sha256Hex(file);
  for (const auto& c : cuts) {
    SCOPED_TRACE("kept " + std::to_string(c.keep) + " of " + std::to_string(file.size()));
    const std::string cut = file.substr(0, c.keep);
    auto opened = openPackPayload(cut, kKey);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, c.want) << opened.error().detail;
    EXPECT_EQ(refusal(decodePack(name, cut, kKey)), SyncErrorKind::NameMismatch);
  }

  // Bytes after the final chunk are not part of the pack.
  const std::string whole = sealPackPayload(noise(2 * kPackChunkBytes, 4), kKey);
  EXPECT_EQ(openPackPayload(whole + "x", kKey).error().kind, SyncErrorKind::Malformed);
  EXPECT_EQ(openPackPayload(file + "x", kKey).error().kind, SyncErrorKind::NotAuthentic);
  // Two sealed payloads end to end: the first one's final tag ends the pack.
  EXPECT_EQ(openPackPayload(whole + whole.substr(5), kKey).error().kind, SyncErrorKind::Malformed);
}

TEST(Pack, AFileUnderAnotherNameIsRefused) {
  const EncodedPack a = encode({{1, "a", "一"}}), b = encode({{1, "b", "二"}});
  EXPECT_EQ(refusal(decodePack(b.name, a.bytes, kKey)), SyncErrorKind::NameMismatch);
  std::string upper = a.name;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& name : {upper, a.name.substr(1), a.name + "0", std::string("../") + a.name.substr(3),
                                  std::string(), a.name.substr(0, 63) + "g"}) {
    EXPECT_EQ(refusal(decodePack(name, a.bytes, kKey)), SyncErrorKind::Malformed) << name;
  }
}

TEST(Pack, AnotherVaultsKeyDoesNotOpenIt) {
  const EncodedPack pack = threeChunkPack();
  EXPECT_EQ(refusal(decodePack(pack.name, pack.bytes, fixedKey(2))), SyncErrorKind::NotAuthentic);
}

TEST(Pack, NothingPastTheLimitsIsWrittenOrRead) {
  const PackLimits small{1024 * 1024, 8};
  // 8 MiB of one byte packs into a few hundred bytes, and would inflate 8 times past the limit.
  const std::vector<PackRecord> bomb = {{1, "k", std::string(8 * 1024 * 1024, 'x')}};
  auto refused = encodePack(bomb, kKey, small);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, SyncErrorKind::TooLarge);
  EncodedPack big = encode(bomb);
  EXPECT_LT(big.bytes.size(), 2000u);
  EXPECT_EQ(refusal(decodePack(big.name, big.bytes, kKey, small)), SyncErrorKind::TooLarge);

  const std::vector<PackRecord> many(9, PackRecord{1, "k", "v"});
  EXPECT_EQ(encodePack(many, kKey, small).error().kind, SyncErrorKind::TooLarge);
  EncodedPack nine = encode(many);
  EXPECT_EQ(refusal(decodePack(nine.name, nine.bytes, kKey, small)), SyncErrorKind::TooLarge);
  EXPECT_EQ(decodePack(nine.name, nine.bytes, kKey, PackLimits{1024, 9}).value(), many);

  // A file longer than the limits allow is refused before it is hashed or opened.
  const std::string longFile(maxPackFileBytes(small) + 1, 'x');
  EXPECT_EQ(refusal(decodePack(sha256Hex(longFile), longFile, kKey, small)), SyncErrorKind::TooLarge);
}

// A zstd frame with a window of 2^windowLog and no content size, as another writer could make.
std::string frameWithWindow(const std::string& bytes, int windowLog) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, windowLog);
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, 0);
  std::string out(ZSTD_compressBound(bytes.size()) + 64, '\0');
  ZSTD_outBuffer o{out.data(), out.size(), 0};
  // Given in two calls, so that the writer cannot know the size and shrink the window to it.
  ZSTD_inBuffer first{bytes.data(), bytes.size() / 2, 0}, rest{bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2, 0};
  ZSTD_compressStream2(c, &o, &first, ZSTD_e_continue);
  EXPECT_EQ(ZSTD_compressStream2(c, &o, &rest, ZSTD_e_end), 0u);
  ZSTD_freeCCtx(c);
  out.resize(o.pos);
  return out;
}

TEST(Pack, InflatingTakesOnlyOneWholeFrameWithinItsBound) {
  const std::string text = noise(300000, 5) + std::string(300000, 'z');
  const std::string frame = compressFrame(text, kPackZstdLevel);
  struct Case {
    const char* name;
    std::string frame;
    std::size_t maxBytes;
    std::optional<SyncErrorKind> want;
  };
  const Case cases[] = {
      {"whole", frame, text.size(), std::nullopt},
      {"one byte past the bound", frame, text.size() - 1, SyncErrorKind::TooLarge},
      {"no content size, a window of 2^24", frameWithWindow(text, kMaxWindowLog), text.size(), std::nullopt},
      {"a window of 2^25", frameWithWindow(text, kMaxWindowLog + 1), text.size(), SyncErrorKind::TooLarge},
      {"empty", "", text.size(), SyncErrorKind::Malformed},
      {"cut short", frame.substr(0, frame.size() - 1), text.size(), SyncErrorKind::Malformed},
      {"cut in half", frame.substr(0, frame.size() / 2), text.size(), SyncErrorKind::Malformed},
      {"two frames", frame + frame, 2 * text.size(), SyncErrorKind::Malformed},
      {"bytes after the frame", frame + "x", text.size(), SyncErrorKind::Malformed},
      {"not zstd", "QLPK plain text", text.size(), SyncErrorKind::Malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decompressFrame(c.frame, c.maxBytes);
    if (!c.want) {
      ASSERT_TRUE(got.ok()) << got.error().detail;
      EXPECT_EQ(got.value(), text);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().kind, *c.want) << got.error().detail;
    }
  }
}

TEST(Pack, RecordListsAreReadExactly) {
  const std::vector<PackRecord> records = {{0, "", ""}, {255, std::string(kMaxRecordKeyBytes, 'k'), std::string(3, '\0')}};
  const std::string bytes = serializeRecords(records);
  EXPECT_EQ(parseRecords(bytes, 2).value(), records);
  EXPECT_THROW(serializeRecords({{1, std::string(kMaxRecordKeyBytes + 1, 'k'), ""}}), std::invalid_argument);

  const std::size_t any = std::numeric_limits<std::size_t>::max();
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t maxRecords;
    SyncErrorKind want;
  };
  const Case cases[] = {
      {"empty", "", any, SyncErrorKind::Malformed},
      {"more records than allowed", bytes, 1, SyncErrorKind::TooLarge},
      {"four billion announced, none there", std::string("\xff\xff\xff\xff", 4), any, SyncErrorKind::Malformed},
      {"a record cut short", bytes.substr(0, bytes.size() - 1), any, SyncErrorKind::Malformed},
      {"a key longer than what is left", std::string("\0\0\0\1\1\xff\xff", 7) + "k", any, SyncErrorKind::Malformed},
      {"a byte after the last record", bytes + "x", any, SyncErrorKind::Malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = parseRecords(c.bytes, c.maxRecords);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().kind, c.want) << got.error().detail;
  }
}

}  // namespace
}  // namespace quillora::sync
