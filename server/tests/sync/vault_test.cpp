// vault.json: made once, opened by the passphrase alone, and refused with the right reason
// when it is not a vault this program can open.
#include "sync/vault.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>

namespace quillora::sync {
namespace {

using json = nlohmann::json;

// The cheapest costs Argon2id allows, so that each test derives a key in microseconds.
const KdfParams kCheap{1, 8192};
const std::string kPassphrase = "秋天的第一场雪 fell on 7 roofs";

// Creates a vault at the cheap costs. EXPECT_TRUE is used instead of ASSERT_TRUE because gtest's
// ASSERT macros can only appear in functions that return void, so a failed creation is recorded as
// a test failure and the test does not stop here.
NewVault makeVault() {
  auto made = createVault(kPassphrase, kCheap);
  EXPECT_TRUE(made.ok());
  return std::move(made).value();
}

// Views the key's kSize raw bytes as a std::string so they can be base64 or hex encoded and
// searched for in the file text.
std::string keyText(const DataKey& key) { return std::string(reinterpret_cast<const char*>(key.data()), DataKey::kSize); }

TEST(Vault, OpensWithItsPassphraseAndGivesBackTheSameKey) {
  NewVault made = makeVault();
  auto opened = openVault(made.file, kPassphrase);
  ASSERT_TRUE(opened.ok()) << opened.error().detail;
  EXPECT_EQ(opened->id, made.vault.id);
  EXPECT_TRUE(opened->dataKey == made.vault.dataKey);
  // readVaultId is handed only the file and no passphrase, so the id must be readable without
  // unsealing anything.
  EXPECT_EQ(readVaultId(made.file).value(), made.vault.id);

  // Neither the passphrase nor the data key is in the file.
  EXPECT_EQ(made.file.find("秋天"), std::string::npos);
  // The key is searched for in both base64 and hex, so a copy written out in the clear in either
  // encoding would fail the test.
  EXPECT_EQ(made.file.find(toBase64(keyText(made.vault.dataKey))), std::string::npos);
  EXPECT_EQ(made.file.find(toHex(keyText(made.vault.dataKey))), std::string::npos);
}

// The same passphrase used twice must yield different ids, data keys and KDF salts, so nothing in
// one vault can be predicted from the other.
TEST(Vault, TwoVaultsFromOnePassphraseShareNothing) {
  NewVault a = makeVault(), b = makeVault();
  EXPECT_NE(a.vault.id, b.vault.id);
  EXPECT_FALSE(a.vault.dataKey == b.vault.dataKey);
  EXPECT_NE(json::parse(a.file)["kdf"]["salt"], json::parse(b.file)["kdf"]["salt"]);
}

TEST(Vault, AWrongPassphraseIsToldApart) {
  NewVault made = makeVault();
  // Each entry is a near miss: the empty string, a prefix, a trailing space, the last byte
  // dropped, and a change of case. Opening must report every one as WrongPassphrase, never
  // Malformed, and must not throw, even for the empty passphrase that createVault rejects.
  for (std::string wrong : {std::string(""), std::string("秋天的第一场雪"), kPassphrase + " ",
                            kPassphrase.substr(0, kPassphrase.size() - 1), std::string("秋天的第一场雪 FELL on 7 roofs")}) {
    auto opened = openVault(made.file, wrong);
    ASSERT_FALSE(opened.ok()) << wrong;
    EXPECT_EQ(opened.error().kind, SyncErrorKind::WrongPassphrase) << wrong;
  }
}

TEST(Vault, TheStandardCostsMakeAVaultThatOpens) {
  // A vault made with the costs the app uses must pass the bounds opening puts on costs, or
  // no writer could ever open theirs again.
  auto start = std::chrono::steady_clock::now();
  // With no KdfParams argument the standard costs are used, which makes this the slow test. The
  // printed figure shifts memLimit right by 20 to turn bytes into MiB.
  auto made = createVault(kPassphrase);
  ASSERT_TRUE(made.ok()) << made.error().detail;
  auto opened = openVault(made->file, kPassphrase);
  ASSERT_TRUE(opened.ok()) << opened.error().detail;
  EXPECT_TRUE(opened->dataKey == made->vault.dataKey);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::printf("[figure] Argon2id at %llu passes over %zu MiB: create and open took %lld ms\n",
              KdfParams::standard().opsLimit, KdfParams::standard().memLimit >> 20, static_cast<long long>(ms));
}

// Creation throws std::invalid_argument for an empty passphrase, for 4096 memory (below the cheap
// 8192) and for 1000 passes. These are the same bounds that opening reports as Malformed in the "a
// thousand passes" and "too little memory" cases below.
TEST(Vault, CreatingRefusesWhatCouldNeverBeOpened) {
  EXPECT_THROW(createVault("", kCheap), std::invalid_argument);
  EXPECT_THROW(createVault(kPassphrase, KdfParams{1, 4096}), std::invalid_argument);
  EXPECT_THROW(createVault(kPassphrase, KdfParams{1000, 8192}), std::invalid_argument);
}

// One damaged-file case: name labels failures, change turns the valid file text into the damaged
// text, and want is the error kind that openVault must report.
struct FileCase {
  const char* name;
  std::function<std::string(const std::string& file)> change;
  SyncErrorKind want;
};

// Turns a JSON edit into a text change by parsing, editing and dumping. dump() writes compact
// JSON, so an unedited round trip must still open; the WrongPassphrase cases depend on that.
std::function<std::string(const std::string&)> edit(std::function<void(json&)> f) {
  return [f](const std::string& file) {
    json doc = json::parse(file);
    f(doc);
    return doc.dump();
  };
}

TEST(Vault, ADamagedOrForeignFileIsRefusedForItsReason) {
  NewVault made = makeVault();
  NewVault other = makeVault();
  // A short alias so the long case table below stays readable.
  const auto M = SyncErrorKind::Malformed;
  // Shape errors are Malformed. A version above the known one is UnsupportedVersion even when
  // every other field is gone, so the version is judged before the rest. The "longer" case appends
  // kMaxVaultFileBytes spaces, so the size limit trips even though trailing whitespace still
  // parses. A second pass (opsLimit 2) is within bounds but derives a different key, so only the
  // seal catches it.
  const FileCase cases[] = {
      {"empty", [](const std::string&) { return std::string(); }, M},
      {"not JSON", [](const std::string&) { return std::string("vault"); }, M},
      {"cut in half", [](const std::string& f) { return f.substr(0, f.size() / 2); }, M},
      {"an array", [](const std::string&) { return std::string("[]"); }, M},
      {"nested too deep", [](const std::string&) { return std::string(10000, '[') + std::string(10000, ']'); }, M},
      {"longer than any vault", [](const std::string& f) { return f + std::string(kMaxVaultFileBytes, ' '); }, M},
      {"another program's file", edit([](json& d) { d["format"] = "keepass"; }), M},
      {"no version", edit([](json& d) { d.erase("version"); }), M},
      {"version as text", edit([](json& d) { d["version"] = "1"; }), M},
      {"version 0", edit([](json& d) { d["version"] = 0; }), M},
      {"version -1", edit([](json& d) { d["version"] = -1; }), M},
      {"version 1.5", edit([](json& d) { d["version"] = 1.5; }), M},
      {"a newer version", edit([](json& d) { d["version"] = 2; }), SyncErrorKind::UnsupportedVersion},
      {"a newer version with other fields", edit([](json& d) { d = {{"format", d["format"]}, {"version", 7}}; }),
       SyncErrorKind::UnsupportedVersion},
      {"no vault id", edit([](json& d) { d.erase("vaultId"); }), M},
      {"vault id in upper case", edit([](json& d) { d["vaultId"] = "ABCDEF0123456789ABCDEF0123456789"; }), M},
      {"vault id too short", edit([](json& d) { d["vaultId"] = "abcdef"; }), M},
      {"no kdf", edit([](json& d) { d.erase("kdf"); }), M},
      {"another kdf", edit([](json& d) { d["kdf"]["algorithm"] = "argon2i13"; }), M},
      {"short salt", edit([](json& d) { d["kdf"]["salt"] = toBase64("0123456789"); }), M},
      {"salt not base64", edit([](json& d) { d["kdf"]["salt"] = "***"; }), M},
      {"a terabyte of memory", edit([](json& d) { d["kdf"]["memLimit"] = 1ull << 40; }), M},
      {"a thousand passes", edit([](json& d) { d["kdf"]["opsLimit"] = 1000; }), M},
      {"no passes", edit([](json& d) { d["kdf"]["opsLimit"] = 0; }), M},
      {"too little memory", edit([](json& d) { d["kdf"]["memLimit"] = 1024; }), M},
      {"no data key", edit([](json& d) { d.erase("dataKey"); }), M},
      {"short nonce", edit([](json& d) { d["dataKey"]["nonce"] = toBase64("012345678901"); }), M},
      {"sealed key cut short", edit([](json& d) { d["dataKey"]["sealed"] = toBase64(std::string(40, 'x')); }), M},
      // Altered values of the right shape: the seal tells, and cannot tell them from a wrong
      // passphrase.
      {"another vault id", edit([&](json& d) { d["vaultId"] = other.vault.id.hex(); }), SyncErrorKind::WrongPassphrase},
      {"another vault's sealed key", edit([&](json& d) { d["dataKey"] = json::parse(other.file)["dataKey"]; }),
       SyncErrorKind::WrongPassphrase},
      {"another salt", edit([&](json& d) { d["kdf"]["salt"] = json::parse(other.file)["kdf"]["salt"]; }),
       SyncErrorKind::WrongPassphrase},
      {"one more pass", edit([](json& d) { d["kdf"]["opsLimit"] = 2; }), SyncErrorKind::WrongPassphrase},
  };
  for (const auto& c : cases) {
    // Puts the case name into every failure message raised inside this iteration.
    SCOPED_TRACE(c.name);
    std::string changed = c.change(made.file);
    auto opened = openVault(changed, kPassphrase);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, c.want) << opened.error().detail;
    // readVaultId is held only to the structural cases. A well-shaped file with altered values can
    // be caught only by the seal, which needs the passphrase.
    if (c.want != SyncErrorKind::WrongPassphrase) {
      auto id = readVaultId(changed);
      ASSERT_FALSE(id.ok());
      EXPECT_EQ(id.error().kind, c.want);
    }
  }
}

}  // namespace
}  // namespace quillora::sync
