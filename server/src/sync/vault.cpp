/*
 * Creates and opens a vault file, which holds a random data key sealed with XChaCha20-Poly1305.
 * The sealing key comes from Argon2id of the passphrase, and the vault id's hex is bound in as
 * associated data. createVault writes the JSON. openVault first runs parseVaultFile, which checks
 * each field's presence, size and cost bounds before any key derivation; it then derives the key
 * and unseals. readVaultId uses the same parser and derives nothing. createVault and openVault
 * call initSodium first, and key bytes held in stack arrays are wiped once copied into a DataKey.
 */
#include "sync/vault.h"

#include <sodium.h>

#include <stdexcept>

#include "sync/strict_json.h"

namespace quillora::sync {

namespace {

constexpr const char* kFormatName = "quillora-sync-vault";
constexpr const char* kKdfName = "argon2id13";
constexpr const char* kSealName = "xchacha20poly1305-ietf";
// The costs a vault may ask for. Above them a file could keep a machine busy for minutes or
// take all its memory before the passphrase is even tried.
constexpr unsigned long long kMaxOpsLimit = 16;
// 1 << 30 bytes is 1 GiB.
constexpr std::size_t kMaxMemLimit = std::size_t{1} << 30;

// The lower bounds are libsodium's Argon2id minimums. createVault throws on what this refuses, and
// parseVaultFile rejects it, so every vault created here passes the parser's cost checks.
bool acceptable(const KdfParams& kdf) {
  return kdf.opsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN && kdf.opsLimit <= kMaxOpsLimit &&
         kdf.memLimit >= crypto_pwhash_argon2id_MEMLIMIT_MIN && kdf.memLimit <= kMaxMemLimit;
}

// What vault.json holds, checked for shape but not yet opened.
struct VaultFile {
  VaultId id;
  KdfParams kdf;
  std::string salt, nonce, sealed;
};

// Binds the sealed key to its vault: a key moved into another vault's file does not open.
std::string sealContext(const VaultId& id) { return std::string(kFormatName) + ":1:" + id.hex(); }

SyncError malformed(std::string detail) { return syncError(SyncErrorKind::Malformed, std::move(detail)); }

// The checks run in a fixed order: size, JSON object of depth at most 4, format name, version, id,
// key derivation, sealed key. The first failure decides the error. A missing or zero version is
// Malformed. A version above kVaultFormatVersion is UnsupportedVersion, and it is reported before
// any later field is looked at.
SyncResult<VaultFile> parseVaultFile(std::string_view text) {
  if (text.size() > kMaxVaultFileBytes) return malformed("vault.json is larger than any vault");
  // Depth 4 leaves room for the top object and the kdf and dataKey objects inside it.
  auto doc = parseJsonObject(text, 4);
  if (!doc) return malformed("vault.json is not a JSON object");
  const std::string* format = stringField(*doc, "format");
  if (!format || *format != kFormatName) return malformed("vault.json is not a Quillora vault");
  auto version = unsignedField(*doc, "version");
  if (!version || *version == 0) return malformed("vault.json has no format version");
  if (*version > kVaultFormatVersion)
    return syncError(SyncErrorKind::UnsupportedVersion, "vault format " + std::to_string(*version));

  VaultFile f;
  const std::string* id = stringField(*doc, "vaultId");
  auto vaultId = id ? RandomId::fromHex(*id) : std::nullopt;
  if (!vaultId) return malformed("vault.json has no vault id");
  f.id = *vaultId;

  const nlohmann::json* kdf = objectField(*doc, "kdf");
  const std::string* kdfName = kdf ? stringField(*kdf, "algorithm") : nullptr;
  auto ops = kdf ? unsignedField(*kdf, "opsLimit") : std::nullopt;
  auto mem = kdf ? unsignedField(*kdf, "memLimit") : std::nullopt;
  const std::string* salt = kdf ? stringField(*kdf, "salt") : nullptr;
  auto saltBytes = salt ? fromBase64(*salt) : std::nullopt;
  // The salt must decode to exactly crypto_pwhash_SALTBYTES, because crypto_pwhash reads that many
  // bytes from it and is given no length.
  if (!kdfName || *kdfName != kKdfName || !ops || !mem || !saltBytes || saltBytes->size() != crypto_pwhash_SALTBYTES)
    return malformed("vault.json has no usable key derivation");
  // The upper bounds are tested on the 64-bit values before the cast to size_t, so an oversized
  // memLimit cannot wrap into range.
  if (*ops > kMaxOpsLimit || *mem > kMaxMemLimit) return malformed("vault.json asks for too costly a key derivation");
  f.kdf = {*ops, static_cast<std::size_t>(*mem)};
  // Costs below libsodium's minimums end here, with their own message apart from the too-costly
  // case.
  if (!acceptable(f.kdf)) return malformed("vault.json asks for too weak a key derivation");
  f.salt = std::move(*saltBytes);

  const nlohmann::json* key = objectField(*doc, "dataKey");
  const std::string* sealName = key ? stringField(*key, "algorithm") : nullptr;
  const std::string* nonce = key ? stringField(*key, "nonce") : nullptr;
  const std::string* sealed = key ? stringField(*key, "sealed") : nullptr;
  auto nonceBytes = nonce ? fromBase64(*nonce) : std::nullopt;
  auto sealedBytes = sealed ? fromBase64(*sealed) : std::nullopt;
  // The sealed bytes must be the data key plus one authentication tag, so a successful decrypt
  // always yields exactly DataKey::kSize bytes.
  if (!sealName || *sealName != kSealName || !nonceBytes ||
      nonceBytes->size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES || !sealedBytes ||
      sealedBytes->size() != DataKey::kSize + crypto_aead_xchacha20poly1305_ietf_ABYTES)
    return malformed("vault.json has no usable data key");
  f.nonce = std::move(*nonceBytes);
  f.sealed = std::move(*sealedBytes);
  return f;
}

// The key-encryption key: Argon2id of the passphrase.
SyncResult<DataKey> deriveKey(std::string_view passphrase, std::string_view salt, const KdfParams& kdf) {
  // crypto_pwhash fails when it cannot get memLimit bytes. The message gives that memory in MiB,
  // e.g. 268435456 >> 20 = 256.
  std::array<unsigned char, DataKey::kSize> out;
  if (crypto_pwhash(out.data(), out.size(), passphrase.data(), passphrase.size(),
                    reinterpret_cast<const unsigned char*>(salt.data()), kdf.opsLimit, kdf.memLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    return syncError(SyncErrorKind::KeyDerivation,
                     "Argon2id could not run with " + std::to_string(kdf.memLimit >> 20) + " MiB");
  DataKey key = DataKey::fromBytes(out);
  // The derived bytes are wiped from the stack once the DataKey holds them.
  sodium_memzero(out.data(), out.size());
  return key;
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

KdfParams KdfParams::standard() {
  return {crypto_pwhash_argon2id_OPSLIMIT_MODERATE, crypto_pwhash_argon2id_MEMLIMIT_MODERATE};
}

SyncResult<NewVault> createVault(std::string_view passphrase, const KdfParams& kdf) {
  if (passphrase.empty()) throw std::invalid_argument("a vault needs a passphrase");
  // Rejecting here what parseVaultFile would reject means a created vault's costs never stop it
  // from opening.
  if (!acceptable(kdf)) throw std::invalid_argument("Argon2id parameters out of range");
  initSodium();
  VaultId id = RandomId::generate();
  std::string salt = randomBytes(crypto_pwhash_SALTBYTES);
  auto kek = deriveKey(passphrase, salt, kdf);
  if (!kek) return kek.error();
  DataKey dataKey = DataKey::random();

  std::string nonce = randomBytes(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  // Sized exactly for the key plus its tag, the length parseVaultFile later demands.
  std::string sealed(DataKey::kSize + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  const std::string context = sealContext(id);
  crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(sealed.data()), nullptr,
                                             dataKey.data(), DataKey::kSize, bytes(context), context.size(),
                                             nullptr, bytes(nonce), kek->data());

  // ordered_json keeps the keys in this order in the written text. dump(2) indents by two spaces,
  // and a newline ends the file.
  nlohmann::ordered_json doc = {
      {"format", kFormatName},
      {"version", kVaultFormatVersion},
      {"vaultId", id.hex()},
      {"kdf", {{"algorithm", kKdfName}, {"opsLimit", kdf.opsLimit}, {"memLimit", kdf.memLimit}, {"salt", toBase64(salt)}}},
      {"dataKey", {{"algorithm", kSealName}, {"nonce", toBase64(nonce)}, {"sealed", toBase64(sealed)}}},
  };
  return NewVault{doc.dump(2) + "\n", Vault{id, kdf, std::move(dataKey)}};
}

SyncResult<Vault> openVault(std::string_view file, std::string_view passphrase) {
  initSodium();
  // Parsing comes before derivation, so a bad or overly costly file is refused without running
  // Argon2id.
  auto parsed = parseVaultFile(file);
  if (!parsed) return parsed.error();
  const VaultFile& f = parsed.value();
  auto kek = deriveKey(passphrase, f.salt, f.kdf);
  if (!kek) return kek.error();

  std::array<unsigned char, DataKey::kSize> key;
  unsigned long long keyLen = 0;
  const std::string context = sealContext(f.id);
  // keyLen comes out as DataKey::kSize on success, since the sealed length was fixed by
  // parseVaultFile.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(key.data(), &keyLen, nullptr, bytes(f.sealed), f.sealed.size(),
                                                 bytes(context), context.size(), bytes(f.nonce), kek->data()) != 0)
    return syncError(SyncErrorKind::WrongPassphrase, "the passphrase does not open this vault");
  Vault vault{f.id, f.kdf, DataKey::fromBytes(key)};
  // The plaintext copy on the stack is wiped after the DataKey is built from it.
  sodium_memzero(key.data(), key.size());
  return vault;
}

// This needs no passphrase, but it still fails on any malformed field, not only a bad id.
SyncResult<VaultId> readVaultId(std::string_view file) {
  auto parsed = parseVaultFile(file);
  if (!parsed) return parsed.error();
  return parsed->id;
}

}  // namespace quillora::sync
