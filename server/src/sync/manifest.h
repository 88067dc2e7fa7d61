#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/crypto_basics.h"
#include "sync/error.h"
#include "sync/hlc.h"
#include "sync/random_id.h"

namespace quillora::sync {

// One link of a device's chain of manifests: what the device has published so far. It is
// written after its packs, so the packs it names are there to be read.
struct Manifest {
  DeviceId device;
  std::uint64_t sequence = 0;           // 1 for a device's first manifest, then one more each time
  std::optional<std::string> previous;  // the SHA-256 of the manifest file before; none for the first
  std::vector<std::string> packs;       // names of the packs this manifest adds
  HlcStamp highWater;                   // the highest stamp among the records published so far
  std::map<DeviceId, std::uint64_t> seen;  // the highest sequence read from each other device

  bool operator==(const Manifest&) const = default;
};

inline constexpr unsigned char kManifestFormatVersion = 1;
// Bounds on what a manifest may hold, far above what a library makes (a manifest names the
// packs of one round; a writer has a few machines).
inline constexpr std::size_t kMaxManifestBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxManifestPacks = 100000;
inline constexpr std::size_t kMaxManifestDevices = 1000;

// The manifest file:
//   "QLMF", u8 format version, a random 24-byte nonce, then the manifest's JSON sealed by
//   crypto_aead_xchacha20poly1305_ietf. The associated data is the first five bytes, the
//   device id's 16 bytes and the sequence as 8 big-endian bytes: a manifest opens only as
//   the one of its device and sequence, so another device's file, or an old one put back in
//   place of a newer, is refused.
// Throws std::invalid_argument for a manifest that breaks the rules openManifest checks.
std::string sealManifest(const Manifest& manifest, const DataKey& key);

// The manifest of `device` at `sequence` (from where the file was found). NotAuthentic when
// the file does not open as that one (altered, another vault's, another device's or another
// sequence's); Truncated, Malformed, UnsupportedVersion and TooLarge as for packs. Malformed
// also when what opens breaks the rules: the device and sequence inside not those outside, a
// first manifest with a previous one or a later one without, pack names that are not
// hashes, the device among the ones it has seen, or more packs or devices than the bounds.
SyncResult<Manifest> openManifest(std::string_view file, const DataKey& key, const DeviceId& device,
                                  std::uint64_t sequence);

// The file name of a device's manifest: the sequence in 20 decimal digits, so that names
// sort as sequences do ("00000000000000000042.manifest"). Nothing for another name.
std::string manifestFileName(std::uint64_t sequence);
std::optional<std::uint64_t> manifestSequence(std::string_view fileName);

// Seals any text as the manifest of `device` at `sequence`; sealManifest seals the JSON it
// writes, and a fuzzer seals whatever it likes to reach the checks behind the seal.
std::string sealManifestText(std::string_view text, const DataKey& key, const DeviceId& device, std::uint64_t sequence);

}  // namespace quillora::sync
