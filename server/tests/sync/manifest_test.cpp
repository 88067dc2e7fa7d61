// Manifests: a device's chain of what it published, which opens only as the manifest of the
// device and sequence it was written for.
#include "sync/manifest.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

namespace quillora::sync {
namespace {

using json = nlohmann::json;

const DataKey kKey = DataKey::fromBytes({7, 7, 7});
const DeviceId kDevice = *RandomId::fromHex("a1000000000000000000000000000001");
const DeviceId kOther = *RandomId::fromHex("b2000000000000000000000000000002");
const DeviceId kThird = *RandomId::fromHex("c3000000000000000000000000000003");

Manifest third() {
  Manifest m;
  m.device = kDevice;
  m.sequence = 3;
  m.previous = sha256Hex("the second manifest");
  m.packs = {sha256Hex("pack one"), sha256Hex("pack two")};
  m.highWater = {1767225600123, 4, kOther};
  m.seen = {{kOther, 7}, {kThird, 1}};
  return m;
}

TEST(Manifest, OpensAsWrittenForItsDeviceAndSequence) {
  Manifest first;
  first.device = kDevice;
  first.sequence = 1;
  first.highWater = {1767225600000, 0, kDevice};
  for (const Manifest& m : {third(), first}) {
    SCOPED_TRACE(m.sequence);
    const std::string file = sealManifest(m, kKey);
    auto opened = openManifest(file, kKey, m.device, m.sequence);
    ASSERT_TRUE(opened.ok()) << opened.error().detail;
    EXPECT_EQ(opened.value(), m);
    for (const auto& p : m.packs) EXPECT_EQ(file.find(p), std::string::npos) << "pack names are sealed too";
  }
}

TEST(Manifest, AnotherDevicesOrAnOlderManifestInItsPlaceIsRefused) {
  const Manifest m = third();
  const std::string file = sealManifest(m, kKey);
  Manifest second = m;
  second.sequence = 2;
  const std::string secondFile = sealManifest(second, kKey);
  Manifest others = m;
  others.device = kOther;
  others.seen = {{kDevice, 3}};
  const std::string othersFile = sealManifest(others, kKey);

  struct Case {
    const char* name;
    std::string file;
    DeviceId device;
    std::uint64_t sequence;
    const DataKey* key;
  };
  const DataKey otherVault = DataKey::fromBytes({8});
  const Case cases[] = {
      {"read as another device's", file, kOther, 3, &kKey},
      {"another device's put in its folder", othersFile, kDevice, 3, &kKey},
      {"read as the next one", file, kDevice, 4, &kKey},
      {"an older one put back as the newest", secondFile, kDevice, 3, &kKey},
      {"read as an older one", file, kDevice, 2, &kKey},
      {"sequence read far off", file, kDevice, 3 + (std::uint64_t{1} << 32), &kKey},
      {"another vault's key", file, kDevice, 3, &otherVault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = openManifest(c.file, *c.key, c.device, c.sequence);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, SyncErrorKind::NotAuthentic) << opened.error().detail;
  }
}

TEST(Manifest, ADamagedOrCutFileIsRefused) {
  const std::string file = sealManifest(third(), kKey);
  const std::size_t lead = 5, sealStart = lead + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  for (std::size_t at = 0; at < file.size(); ++at) {
    SCOPED_TRACE(at);
    std::string damaged = file;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x80);
    auto opened = openManifest(damaged, kKey, kDevice, 3);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, at < 4    ? SyncErrorKind::Malformed
                                   : at == 4 ? SyncErrorKind::UnsupportedVersion
                                             : SyncErrorKind::NotAuthentic);
  }
  struct Cut {
    std::size_t keep;
    SyncErrorKind want;
  };
  for (const Cut& c : {Cut{0, SyncErrorKind::Truncated}, Cut{4, SyncErrorKind::Truncated},
                       Cut{sealStart, SyncErrorKind::Truncated}, Cut{sealStart + 15, SyncErrorKind::Truncated},
                       Cut{sealStart + 16, SyncErrorKind::NotAuthentic}, Cut{file.size() - 1, SyncErrorKind::NotAuthentic}}) {
    SCOPED_TRACE("kept " + std::to_string(c.keep));
    EXPECT_EQ(openManifest(file.substr(0, c.keep), kKey, kDevice, 3).error().kind, c.want);
  }
  EXPECT_EQ(openManifest(file + "x", kKey, kDevice, 3).error().kind, SyncErrorKind::NotAuthentic);
  std::string huge = file.substr(0, 5) + std::string(kMaxManifestBytes, 'x');
  EXPECT_EQ(openManifest(huge, kKey, kDevice, 3).error().kind, SyncErrorKind::TooLarge);
}

TEST(Manifest, WhatOpensMustKeepTheRules) {
  // Sealed properly by someone holding the key, but not a manifest this program writes.
  const Manifest m = third();
  const json good = {{"device", kDevice.hex()},
                     {"sequence", 3},
                     {"previous", *m.previous},
                     {"packs", m.packs},
                     {"hlc", encodeHlcText(m.highWater)},
                     {"seen", {{kOther.hex(), 7}, {kThird.hex(), 1}}}};
  ASSERT_TRUE(openManifest(sealManifestText(good.dump(), kKey, kDevice, 3), kKey, kDevice, 3).ok());

  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::uint64_t sequence = 3;
  };
  const std::string hash = sha256Hex("x");
  const std::string upperHash = "A" + hash.substr(1);
  const Case cases[] = {
      {"not an object", [](json& d) { d = json::array(); }},
      {"another device inside", [](json& d) { d["device"] = kOther.hex(); }},
      {"another sequence inside", [](json& d) { d["sequence"] = 4; }},
      {"sequence as text", [](json& d) { d["sequence"] = "3"; }},
      {"no previous", [](json& d) { d.erase("previous"); }},
      {"a later manifest without a previous one", [](json& d) { d["previous"] = nullptr; }},
      {"a first manifest with a previous one", [&](json& d) { d["sequence"] = 1; }, 1},
      {"sequence 0", [&](json& d) { d["sequence"] = 0; d["previous"] = nullptr; }, 0},
      {"previous not a hash", [](json& d) { d["previous"] = "abc"; }},
      {"previous a number", [](json& d) { d["previous"] = 5; }},
      {"packs not a list", [](json& d) { d["packs"] = "none"; }},
      {"a pack name in upper case", [&](json& d) { d["packs"].push_back(upperHash); }},
      {"a path for a pack name", [](json& d) { d["packs"].push_back("../../vault.json"); }},
      {"a pack name that is not text", [](json& d) { d["packs"].push_back(1); }},
      {"more packs than the bound", [&](json& d) { d["packs"] = std::vector<std::string>(kMaxManifestPacks + 1, hash); }},
      {"no stamp", [](json& d) { d.erase("hlc"); }},
      {"a stamp that is not one", [](json& d) { d["hlc"] = "yesterday"; }},
      {"no devices seen", [](json& d) { d.erase("seen"); }},
      {"itself among the devices seen", [](json& d) { d["seen"][kDevice.hex()] = 2; }},
      {"a device seen at sequence 0", [](json& d) { d["seen"][kOther.hex()] = 0; }},
      {"a device seen at sequence -1", [](json& d) { d["seen"][kOther.hex()] = -1; }},
      {"a device seen that is no id", [](json& d) { d["seen"]["laptop"] = 1; }},
      {"nested deeper than a manifest", [](json& d) { d["seen"][kOther.hex()] = json::array({json::array({1})}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json doc = good;
    c.change(doc);
    auto opened = openManifest(sealManifestText(doc.dump(), kKey, kDevice, c.sequence), kKey, kDevice, c.sequence);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, SyncErrorKind::Malformed) << opened.error().detail;
  }
  auto notJson = openManifest(sealManifestText("{\"device\":", kKey, kDevice, 3), kKey, kDevice, 3);
  EXPECT_EQ(notJson.error().kind, SyncErrorKind::Malformed);
}

TEST(Manifest, WritingRefusesAManifestThatCouldNotBeOpened) {
  Manifest m = third();
  m.seen[kDevice] = 1;
  EXPECT_THROW(sealManifest(m, kKey), std::invalid_argument);
  m = third();
  m.sequence = 1;
  EXPECT_THROW(sealManifest(m, kKey), std::invalid_argument);
  m = third();
  m.packs.push_back("pack three");
  EXPECT_THROW(sealManifest(m, kKey), std::invalid_argument);
}

TEST(Manifest, FileNamesCarryTheSequenceAndSortAsItDoes) {
  EXPECT_EQ(manifestFileName(42), "00000000000000000042.manifest");
  const std::uint64_t sequences[] = {1, 9, 10, 42, 1000000, std::numeric_limits<std::uint64_t>::max()};
  for (std::size_t i = 0; i < std::size(sequences); ++i) {
    EXPECT_EQ(manifestSequence(manifestFileName(sequences[i])), sequences[i]);
    if (i > 0) EXPECT_LT(manifestFileName(sequences[i - 1]), manifestFileName(sequences[i]));
  }
  for (const char* bad : {"42.manifest", "00000000000000000000.manifest", "0000000000000000004x.manifest",
                          "-0000000000000000042.manifest", "+0000000000000000042.manifest",
                          "00000000000000000042.manifest.tmp", "18446744073709551616.manifest", "vault.json", ""})
    EXPECT_FALSE(manifestSequence(bad)) << bad;
}

}  // namespace
}  // namespace quillora::sync
