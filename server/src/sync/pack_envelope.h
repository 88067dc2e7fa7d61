#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "sync/crypto_basics.h"
#include "sync/error.h"

namespace quillora::sync {

// A pack file's bytes around its (compressed) payload:
//   "QLPK", u8 format version, the 24-byte secretstream header, then the payload cut into
//   chunks of kPackChunkBytes (the last one shorter), each sealed by
//   crypto_secretstream_xchacha20poly1305 (17 bytes more); the last chunk alone carries the
//   FINAL tag, and the first is sealed with the first five bytes as associated data.
// A file cut at any point, even between two chunks, lacks a FINAL chunk and is refused.
std::string sealPackPayload(std::string_view payload, const DataKey& key);

// The payload back. Truncated when the bytes end early; NotAuthentic when a chunk does not
// open (altered bytes, another vault's key); UnsupportedVersion for a newer format;
// Malformed for a file that is not a pack or goes on after its final chunk.
SyncResult<std::string> openPackPayload(std::string_view file, const DataKey& key);

inline constexpr std::size_t kPackChunkBytes = 64 * 1024;
inline constexpr unsigned char kPackFormatVersion = 1;

// The file size for a payload of `payloadBytes`.
std::size_t sealedPackSize(std::size_t payloadBytes);

}  // namespace quillora::sync
