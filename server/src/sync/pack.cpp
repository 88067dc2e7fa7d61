/*
 * Turns records into a named pack file and back. Encoding sorts, serializes, compresses with zstd,
 * seals, and names the result by the SHA-256 of the sealed bytes. Decoding checks the name's form,
 * the size and the hash before reversing those steps. PackLimits bounds both directions, and the
 * decoder's size bound is derived from the same limits.
 */
#include "sync/pack.h"

#include <zstd.h>

#include <algorithm>

#include "sync/pack_envelope.h"
#include "sync/zstd_frame.h"

namespace quillora::sync {

std::size_t maxPackFileBytes(const PackLimits& limits) {
  // This is the worst case the limits allow: the plain bytes at their limit, grown to zstd's
  // compression bound, then wrapped by the seal.
  return sealedPackSize(ZSTD_compressBound(limits.maxPlainBytes));
}

SyncResult<EncodedPack> encodePack(std::vector<PackRecord> records, const DataKey& key, const PackLimits& limits) {
  // The record count is refused before any sorting or serializing work.
  if (records.size() > limits.maxRecords)
    return syncError(SyncErrorKind::TooLarge, "pack: " + std::to_string(records.size()) + " records");
  // Versions of one paragraph side by side: each is mostly the one before, which zstd then
  // stores as a few references back.
  std::stable_sort(records.begin(), records.end(), [](const PackRecord& a, const PackRecord& b) { return a.key < b.key; });
  std::string plain = serializeRecords(records);
  // This limit applies to the serialized size before compression, which decodePack later caps as
  // the inflated size.
  if (plain.size() > limits.maxPlainBytes)
    return syncError(SyncErrorKind::TooLarge, "pack: " + std::to_string(plain.size()) + " bytes of records");
  EncodedPack pack;
  pack.bytes = sealPackPayload(compressFrame(plain, kPackZstdLevel), key);
  pack.name = sha256Hex(pack.bytes);
  return pack;
}

SyncResult<std::vector<PackRecord>> decodePack(std::string_view name, std::string_view bytes, const DataKey& key,
                                               const PackLimits& limits) {
  if (!isSha256Hex(name)) return syncError(SyncErrorKind::Malformed, "pack: the name is not a hash");
  // The length is checked before hashing, so an oversized file costs no hash pass.
  if (bytes.size() > maxPackFileBytes(limits)) return syncError(SyncErrorKind::TooLarge, "pack: " + std::to_string(bytes.size()) + " bytes");
  if (sha256Hex(bytes) != name) return syncError(SyncErrorKind::NameMismatch, "pack " + std::string(name));
  auto payload = openPackPayload(bytes, key);
  if (!payload) return payload.error();
  // Decompression stops at maxPlainBytes, so memory stays bounded whatever the frame claims.
  auto plain = decompressFrame(payload.value(), limits.maxPlainBytes);
  if (!plain) return plain.error();
  return parseRecords(plain.value(), limits.maxRecords);
}

}  // namespace quillora::sync
