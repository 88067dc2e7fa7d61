#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sync/crypto_basics.h"
#include "sync/error.h"
#include "sync/pack_records.h"

namespace quillora::sync {

// How much one pack may hold, checked when it is written and again when it is read, so that
// no file, however made, takes more memory than this to read.
struct PackLimits {
  std::size_t maxPlainBytes = 64 * 1024 * 1024;  // the records' bytes once inflated
  std::size_t maxRecords = 200000;
};

struct EncodedPack {
  std::string name;   // the lower-case hex SHA-256 of `bytes`
  std::string bytes;  // the file
};

// A pack of the records: ordered by key (records of one key keep their order), serialized,
// compressed with zstd, sealed (pack_envelope.h) under the data key and named by its hash.
// TooLarge when the records are past the limits: the caller splits them over more packs.
SyncResult<EncodedPack> encodePack(std::vector<PackRecord> records, const DataKey& key, const PackLimits& limits = {});

// The longest pack file the limits allow: a caller can refuse a longer file before reading it.
std::size_t maxPackFileBytes(const PackLimits& limits = {});

// The records of a pack read back under `name`. A name that is not a hash is Malformed; a
// file longer than maxPackFileBytes is TooLarge before it is even hashed. Then the name is
// checked before anything else: bytes that do not hash to it (a torn or damaged copy, or a
// file under another pack's name) are NameMismatch and are never decrypted. Then as
// openPackPayload, decompressFrame and parseRecords say.
SyncResult<std::vector<PackRecord>> decodePack(std::string_view name, std::string_view bytes, const DataKey& key,
                                               const PackLimits& limits = {});

// zstd's level for packs. On 20 saves of a paragraph (pack_compression_test) level 9 packs
// to 4.2 KB where level 19 packs to 3.6 KB, but writes about 140 MB/s where 19 writes 5: a
// first sync of a whole library would wait minutes for that sixth.
inline constexpr int kPackZstdLevel = 9;

}  // namespace quillora::sync
