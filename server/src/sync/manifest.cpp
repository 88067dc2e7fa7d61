/*
 * Seals, opens and names the files of a device's chain of manifests. sealManifest checks the
 * manifest against brokenRule, writes it as JSON with a fixed key order, and seals it with
 * XChaCha20-Poly1305 after a five-byte lead of magic and version. The associated data binds the
 * ciphertext to the device and sequence, which a reader supplies from where the file was found.
 * openManifest checks the lead, the bounds and the length, decrypts, and then fromJson parses the
 * text. fromJson compares the inner device and sequence with the outer ones and reapplies
 * brokenRule, so what opens obeys the same rules a writer must. manifestFileName and
 * manifestSequence map sequences to zero-padded names and back.
 */
#include "sync/manifest.h"

#include <sodium.h>

#include <charconv>
#include <stdexcept>

#include "sync/bytes.h"
#include "sync/strict_json.h"

namespace quillora::sync {

namespace {

using json = nlohmann::json;

constexpr std::string_view kMagic = "QLMF";
// These are the four bytes of kMagic and one version byte.
constexpr std::size_t kLeadBytes = 5;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::string_view kFileSuffix = ".manifest";
// The largest uint64, 18446744073709551615, has 20 digits, so every sequence fits with zero
// padding.
constexpr std::size_t kSequenceDigits = 20;

// libsodium takes unsigned char pointers.
const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The lead opens the file and also starts the associated data, so changing the magic or version
// makes decryption fail.
std::string lead() {
  std::string out(kMagic);
  out.push_back(static_cast<char>(kManifestFormatVersion));
  return out;
}

// What the seal is bound to: the format, the device and the sequence.
std::string associatedData(const DeviceId& device, std::uint64_t sequence) {
  // The associated data is the 5 lead bytes, the device's raw bytes and 8 bytes of sequence. None
  // of it is stored beside the ciphertext: the reader rebuilds it from its own arguments.
  std::string ad = lead();
  ad += device.raw();
  putBigEndian(ad, sequence, 8);
  return ad;
}

// Why the manifest breaks the format's rules; nothing when it keeps them.
std::optional<std::string> brokenRule(const Manifest& m) {
  // Checks run in order and the first broken rule is returned as text. Sequence 1 must have no
  // previous manifest, and every later sequence must have one.
  if (m.sequence == 0) return "sequence 0";
  if (m.sequence == 1 && m.previous) return "a first manifest with a previous one";
  if (m.sequence > 1 && !m.previous) return "no previous manifest";
  if (m.previous && !isSha256Hex(*m.previous)) return "the previous manifest's hash is not a hash";
  if (m.packs.size() > kMaxManifestPacks) return std::to_string(m.packs.size()) + " packs";
  for (const auto& p : m.packs)
    if (!isSha256Hex(p)) return "a pack name that is not a hash";
  if (m.seen.size() > kMaxManifestDevices) return std::to_string(m.seen.size()) + " devices seen";
  // A device must not list itself among the devices it has seen.
  if (m.seen.count(m.device)) return "the device among the ones it has seen";
  for (const auto& [device, sequence] : m.seen)
    if (sequence == 0) return "sequence 0 seen";
  return std::nullopt;
}

std::string toJson(const Manifest& m) {
  // ordered_json keeps keys in the order written. The keys of seen come from a std::map in
  // DeviceId order, so the same manifest always serializes to the same text.
  nlohmann::ordered_json seen = nlohmann::ordered_json::object();
  for (const auto& [device, sequence] : m.seen) seen[device.hex()] = sequence;
  nlohmann::ordered_json doc = {
      {"device", m.device.hex()},
      {"sequence", m.sequence},
      {"previous", m.previous ? nlohmann::ordered_json(*m.previous) : nlohmann::ordered_json(nullptr)},
      {"packs", m.packs},
      {"hlc", encodeHlcText(m.highWater)},
      {"seen", seen},
  };
  return doc.dump();
}

SyncError malformed(std::string detail) { return syncError(SyncErrorKind::Malformed, "manifest: " + std::move(detail)); }

SyncResult<Manifest> fromJson(std::string_view text, const DeviceId& device, std::uint64_t sequence) {
  // What the parser returns is used only as a JSON object. When it yields nothing, the whole text
  // is refused as Malformed.
  auto doc = parseJsonObject(text, 3);
  if (!doc) return malformed("not a JSON object");
  Manifest m;
  const std::string* deviceHex = stringField(*doc, "device");
  auto inside = deviceHex ? RandomId::fromHex(*deviceHex) : std::nullopt;
  auto seq = unsignedField(*doc, "sequence");
  // A missing or non-hex device field, a missing sequence, or values that differ from the caller's
  // all fail the same way.
  if (!inside || *inside != device || !seq || *seq != sequence)
    return malformed("the device or sequence inside is not the one outside");
  m.device = device;
  m.sequence = sequence;

  auto previous = doc->find("previous");
  // "previous" must be present and either null or a string. Whether the string is a hash is left
  // to brokenRule.
  if (previous == doc->end() || !(previous->is_null() || previous->is_string())) return malformed("no previous");
  if (previous->is_string()) m.previous = previous->get<std::string>();

  const json* packs = arrayField(*doc, "packs");
  if (!packs) return malformed("no packs");
  // The size is checked before anything is copied, so an oversized array is refused before the
  // vector grows.
  if (packs->size() > kMaxManifestPacks) return malformed(std::to_string(packs->size()) + " packs");
  for (const auto& p : *packs) {
    if (!p.is_string()) return malformed("a pack name that is not text");
    m.packs.push_back(p.get<std::string>());
  }

  const std::string* hlc = stringField(*doc, "hlc");
  auto highWater = hlc ? decodeHlcText(*hlc) : std::nullopt;
  if (!highWater) return malformed("no high-water stamp");
  m.highWater = *highWater;

  const json* seen = objectField(*doc, "seen");
  if (!seen) return malformed("no devices seen");
  if (seen->size() > kMaxManifestDevices) return malformed(std::to_string(seen->size()) + " devices seen");
  for (const auto& [hex, value] : seen->items()) {
    auto other = RandomId::fromHex(hex);
    // Each value must be an unsigned JSON number. A sequence of 0 and the device listing itself
    // are caught by brokenRule below.
    if (!other || !value.is_number_unsigned()) return malformed("a device seen that is not an id and a sequence");
    m.seen[*other] = value.get<std::uint64_t>();
  }
  // These are the same rules sealManifest enforces before writing.
  if (auto rule = brokenRule(m)) return malformed(*rule);
  return m;
}

}  // namespace

std::string sealManifestText(std::string_view text, const DataKey& key, const DeviceId& device, std::uint64_t sequence) {
  initSodium();
  const std::string ad = associatedData(device, sequence);
  std::string out = lead();
  // Each call draws a fresh random 24-byte nonce, so sealing the same text twice gives different
  // files.
  const std::string nonce = randomBytes(kNonceBytes);
  out += nonce;
  const std::size_t from = out.size();
  // Room is made for the ciphertext, which is as long as the text, and its 16-byte tag, written
  // right after the nonce.
  out.resize(from + text.size() + kTagBytes);
  crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(out.data() + from), nullptr, bytes(text),
                                             text.size(), bytes(ad), ad.size(), nullptr, bytes(nonce), key.data());
  return out;
}

std::string sealManifest(const Manifest& manifest, const DataKey& key) {
  // A manifest that openManifest would refuse is never written.
  if (auto rule = brokenRule(manifest)) throw std::invalid_argument("manifest: " + *rule);
  return sealManifestText(toJson(manifest), key, manifest.device, manifest.sequence);
}

SyncResult<Manifest> openManifest(std::string_view file, const DataKey& key, const DeviceId& device,
                                  std::uint64_t sequence) {
  initSodium();
  if (file.size() < kLeadBytes) return syncError(SyncErrorKind::Truncated, "manifest: shorter than its lead");
  if (file.substr(0, kMagic.size()) != kMagic) return malformed("not a manifest");
  const unsigned version = static_cast<unsigned char>(file[kMagic.size()]);
  if (version == 0) return malformed("format version 0");
  // The version is checked before the size, so a file in a newer format reports UnsupportedVersion
  // even if it is large.
  if (version > kManifestFormatVersion)
    return syncError(SyncErrorKind::UnsupportedVersion, "manifest format " + std::to_string(version));
  if (file.size() > kMaxManifestBytes)
    return syncError(SyncErrorKind::TooLarge, "manifest: " + std::to_string(file.size()) + " bytes");
  // The minimum is 5 lead bytes + 24 nonce + 16 tag = 45 bytes, which is a sealed empty text. This
  // check also keeps the subtraction below from underflowing.
  if (file.size() < kLeadBytes + kNonceBytes + kTagBytes)
    return syncError(SyncErrorKind::Truncated, "manifest: shorter than its seal");

  const std::string ad = associatedData(device, sequence);
  const std::string_view nonce = file.substr(kLeadBytes, kNonceBytes);
  const std::string_view sealed = file.substr(kLeadBytes + kNonceBytes);
  std::string text(sealed.size() - kTagBytes, '\0');
  // Decryption fails for altered bytes, for a different key, and for a file sealed as another
  // device or sequence, since the associated data is rebuilt from the arguments.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(text.data()), nullptr, nullptr,
                                                 bytes(sealed), sealed.size(), bytes(ad), ad.size(), bytes(nonce),
                                                 key.data()) != 0)
    return syncError(SyncErrorKind::NotAuthentic, "manifest " + std::to_string(sequence) + " of " + device.hex() +
                                                      " does not open as that one");
  return fromJson(text, device, sequence);
}

std::string manifestFileName(std::uint64_t sequence) {
  std::string digits = std::to_string(sequence);
  // For example, 42 gives 18 zeros, then "42.manifest". to_string of a uint64 has at most 20
  // digits, so the count never goes negative.
  return std::string(kSequenceDigits - digits.size(), '0') + digits + std::string(kFileSuffix);
}

std::optional<std::uint64_t> manifestSequence(std::string_view fileName) {
  // A valid name is exactly 29 characters: 20 digits and ".manifest".
  if (fileName.size() != kSequenceDigits + kFileSuffix.size() || !fileName.ends_with(kFileSuffix)) return std::nullopt;
  std::uint64_t sequence = 0;
  const char* end = fileName.data() + kSequenceDigits;
  auto [stop, err] = std::from_chars(fileName.data(), end, sequence);
  // from_chars must consume all 20 characters, so any non-digit fails. Sequence 0 is refused, as
  // brokenRule refuses it.
  if (err != std::errc() || stop != end || sequence == 0) return std::nullopt;
  return sequence;
}

}  // namespace quillora::sync
