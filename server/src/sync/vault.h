#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "sync/crypto_basics.h"
#include "sync/error.h"
#include "sync/random_id.h"

namespace quillora::sync {

// Argon2id's cost: passes over memory, and the memory in bytes.
struct KdfParams {
  unsigned long long opsLimit;
  std::size_t memLimit;

  // 3 passes over 256 MiB (libsodium's "moderate"): about a second on a writer's laptop, paid
  // once when the vault is opened, not per sync; 256 MiB is free on any machine that runs the
  // editor, while the 1 GiB of "sensitive" may not be on a small Windows laptop. The vault
  // may lie in a cloud folder where anyone who gets a copy can guess passphrases offline at
  // their leisure; this cost makes each guess take as long as it takes the writer.
  static KdfParams standard();
};

// What an opened vault gives: its id, and the data key for its packs and manifests.
struct Vault {
  VaultId id;
  KdfParams kdf;
  DataKey dataKey;
};

inline constexpr unsigned kVaultFormatVersion = 1;
// A vault.json is a few hundred bytes; a longer file is not one.
inline constexpr std::size_t kMaxVaultFileBytes = 64 * 1024;

struct NewVault {
  std::string file;  // the text of vault.json
  Vault vault;
};

// A new vault: random id, salt and data key; the data key sealed under the key Argon2id
// derives from the passphrase. Throws std::invalid_argument for an empty passphrase or
// parameters outside what openVault accepts (a caller's mistake, not a state of the data).
SyncResult<NewVault> createVault(std::string_view passphrase, const KdfParams& kdf = KdfParams::standard());

// WrongPassphrase when the sealed key does not open: the passphrase is wrong, or the sealed
// key or the vault id in the file was altered (these cannot be told apart). Malformed for a
// file that is not a vault of ours or has a field missing or out of range, including Argon2id
// costs too high to run; UnsupportedVersion for a newer format; KeyDerivation when the
// machine cannot give Argon2id its memory.
SyncResult<Vault> openVault(std::string_view file, std::string_view passphrase);

// The vault's id without the passphrase: enough to tell that a folder holds another library.
SyncResult<VaultId> readVaultId(std::string_view file);

}  // namespace quillora::sync
