/*
 * Wraps a pack's payload in a libsodium secretstream: a five-byte lead, the stream header, then
 * chunks of up to kPackChunkBytes, each followed by its own tag. sealPackPayload pushes the
 * chunks, marks the last one FINAL, and binds the lead to the first chunk as associated data.
 * openPackPayload checks the lead and pulls chunks with the same split. It accepts only a stream
 * that ends exactly at its FINAL chunk. sealedPackSize gives the exact length sealing produces,
 * used to reserve memory and to bound file sizes.
 */
#include "sync/pack_envelope.h"

#include <sodium.h>

#include <algorithm>

namespace quillora::sync {

namespace {

constexpr std::string_view kMagic = "QLPK";
constexpr std::size_t kLeadBytes = 5;  // magic and version
constexpr std::size_t kHeaderBytes = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t kTagBytes = crypto_secretstream_xchacha20poly1305_ABYTES;

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The stream's state holds a key of its own; it is wiped however the function ends.
struct StreamState {
  crypto_secretstream_xchacha20poly1305_state s;
  // The destructor wipes the stream state on every return path, including early error returns.
  ~StreamState() { sodium_memzero(&s, sizeof s); }
};

}  // namespace

std::size_t sealedPackSize(std::size_t payloadBytes) {
  // An empty payload still counts as one chunk. For example, 0 bytes give 5 + 24 + 0 + 17 = 46,
  // and 65537 bytes give 2 chunks: 5 + 24 + 65537 + 34.
  const std::size_t chunks = std::max<std::size_t>(1, (payloadBytes + kPackChunkBytes - 1) / kPackChunkBytes);
  return kLeadBytes + kHeaderBytes + payloadBytes + chunks * kTagBytes;
}

std::string sealPackPayload(std::string_view payload, const DataKey& key) {
  initSodium();
  std::string out;
  out.reserve(sealedPackSize(payload.size()));
  out += kMagic;
  out.push_back(static_cast<char>(kPackFormatVersion));
  // This copy of the lead becomes the first chunk's associated data.
  const std::string lead = out;

  StreamState state;
  unsigned char header[kHeaderBytes];
  crypto_secretstream_xchacha20poly1305_init_push(&state.s, header, key.data());
  out.append(reinterpret_cast<const char*>(header), kHeaderBytes);

  std::size_t at = 0;
  // The do-while loop makes an empty payload still produce one FINAL chunk of 0 bytes, so every
  // sealed file ends in a FINAL tag.
  do {
    const std::size_t n = std::min(kPackChunkBytes, payload.size() - at);
    const bool last = at + n == payload.size();
    const bool first = at == 0;
    const std::size_t from = out.size();
    out.resize(from + n + kTagBytes);
    crypto_secretstream_xchacha20poly1305_push(
        &state.s, reinterpret_cast<unsigned char*>(out.data() + from), nullptr, bytes(payload) + at, n,
        first ? bytes(lead) : nullptr, first ? lead.size() : 0,
        last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    at += n;
  } while (at < payload.size());
  return out;
}

SyncResult<std::string> openPackPayload(std::string_view file, const DataKey& key) {
  initSodium();
  if (file.size() < kLeadBytes) return syncError(SyncErrorKind::Truncated, "pack: shorter than its lead");
  if (file.substr(0, kMagic.size()) != kMagic) return syncError(SyncErrorKind::Malformed, "pack: not a pack");
  const unsigned version = static_cast<unsigned char>(file[kMagic.size()]);
  if (version == 0) return syncError(SyncErrorKind::Malformed, "pack: format version 0");
  if (version > kPackFormatVersion)
    return syncError(SyncErrorKind::UnsupportedVersion, "pack format " + std::to_string(version));
  // 46 bytes is the smallest sealed file: the lead, the header and one empty chunk's tag.
  if (file.size() < kLeadBytes + kHeaderBytes + kTagBytes)
    return syncError(SyncErrorKind::Truncated, "pack: shorter than one chunk");

  const std::string_view lead = file.substr(0, kLeadBytes);
  StreamState state;
  // The header is read from byte 5, right after the lead.
  if (crypto_secretstream_xchacha20poly1305_init_pull(&state.s, bytes(file) + kLeadBytes, key.data()) != 0)
    return syncError(SyncErrorKind::NotAuthentic, "pack: the stream header does not open");

  std::string payload;
  payload.reserve(file.size());
  std::size_t at = kLeadBytes + kHeaderBytes;
  bool first = true;
  while (at < file.size()) {
    // Every chunk but the last is written full, so stepping by 64 KiB + 17 reproduces the writer's
    // split exactly.
    const std::size_t n = std::min(kPackChunkBytes + kTagBytes, file.size() - at);
    const std::size_t from = payload.size();
    payload.resize(from + n);
    unsigned long long got = 0;
    unsigned char tag = 0;
    // A leftover piece shorter than a tag cannot be a chunk, so it is refused before the pull.
    if (n < kTagBytes || crypto_secretstream_xchacha20poly1305_pull(
                             &state.s, reinterpret_cast<unsigned char*>(payload.data() + from), &got, &tag,
                             bytes(file) + at, n, first ? bytes(lead) : nullptr, first ? lead.size() : 0) != 0)
      return syncError(SyncErrorKind::NotAuthentic, "pack: chunk at byte " + std::to_string(at) + " does not open");
    // The buffer shrinks to the plaintext actually recovered, which is n − 17 bytes.
    payload.resize(from + got);
    at += n;
    first = false;
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
      // A FINAL tag is accepted only at the very end of the file.
      if (at != file.size()) return syncError(SyncErrorKind::Malformed, "pack: bytes after the final chunk");
      return payload;
    }
    if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE)
      return syncError(SyncErrorKind::Malformed, "pack: a chunk with an unexpected tag");
  }
  // The bytes ran out without a FINAL chunk, for example in a file cut exactly between two chunks.
  return syncError(SyncErrorKind::Truncated, "pack: ends without its final chunk");
}

}  // namespace quillora::sync
