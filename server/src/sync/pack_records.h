#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sync/error.h"

namespace quillora::sync {

// One record of a pack. The pack does not look inside: `kind` says what the body is (a
// version, a structure operation) to the layer that writes and applies them, and `key` says
// what it belongs to (a paragraph's id), so that records of one key lie side by side.
struct PackRecord {
  std::uint8_t kind = 0;
  std::string key;  // at most kMaxRecordKeyBytes
  std::string body;

  bool operator==(const PackRecord&) const = default;
};

inline constexpr std::size_t kMaxRecordKeyBytes = 0xffff;

// The records as bytes, in the order given:
//   u32 count, then per record: u8 kind, u16 key length, key, u32 body length, body
// (big-endian). Throws std::invalid_argument for a key or body too long for its field.
std::string serializeRecords(const std::vector<PackRecord>& records);

// The records back. Malformed when the bytes are not exactly such a list; TooLarge when
// they announce more than `maxRecords`.
SyncResult<std::vector<PackRecord>> parseRecords(std::string_view bytes, std::size_t maxRecords);

}  // namespace quillora::sync
