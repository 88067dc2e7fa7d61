/*
 * Serializes pack records into a big-endian list with length prefixes and parses it back.
 * serializeRecords validates every field width before writing anything, then reserves the exact
 * total. parseRecords reads the count and refuses one above maxRecords. It then reads each record
 * strictly and refuses any trailing bytes.
 */
#include "sync/pack_records.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "sync/bytes.h"

namespace quillora::sync {

namespace {

// The fewest bytes a record takes: kind, key length and body length.
constexpr std::size_t kRecordHeadBytes = 1 + 2 + 4;

}  // namespace

std::string serializeRecords(const std::vector<PackRecord>& records) {
  if (records.size() > std::numeric_limits<std::uint32_t>::max()) throw std::invalid_argument("too many records");
  // The total is 4 bytes of count plus 7 + key + body per record. For example, key "ab" and body
  // "xyz" give 4 + 7 + 2 + 3 = 16.
  std::size_t total = 4;
  for (const auto& r : records) {
    if (r.key.size() > kMaxRecordKeyBytes) throw std::invalid_argument("record key too long");
    if (r.body.size() > std::numeric_limits<std::uint32_t>::max()) throw std::invalid_argument("record body too long");
    total += kRecordHeadBytes + r.key.size() + r.body.size();
  }
  std::string out;
  out.reserve(total);
  putBigEndian(out, records.size(), 4);
  for (const auto& r : records) {
    putBigEndian(out, r.kind, 1);
    putBigEndian(out, r.key.size(), 2);
    out += r.key;
    putBigEndian(out, r.body.size(), 4);
    out += r.body;
  }
  return out;
}

SyncResult<std::vector<PackRecord>> parseRecords(std::string_view bytes, std::size_t maxRecords) {
  ByteReader in(bytes);
  std::uint64_t count = 0;
  if (!in.bigEndian(count, 4)) return syncError(SyncErrorKind::Malformed, "records: no count");
  if (count > maxRecords)
    return syncError(SyncErrorKind::TooLarge, "records: " + std::to_string(count) + " announced");
  std::vector<PackRecord> records;
  // The count is only believed as far as the bytes could hold that many records.
  records.reserve(std::min<std::uint64_t>(count, in.left() / kRecordHeadBytes));
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t kind = 0, keyLen = 0, bodyLen = 0;
    std::string_view key, body;
    // Any short read ends parsing with Malformed, naming the record's index.
    if (!in.bigEndian(kind, 1) || !in.bigEndian(keyLen, 2) || !in.take(keyLen, key) || !in.bigEndian(bodyLen, 4) ||
        !in.take(bodyLen, body))
      return syncError(SyncErrorKind::Malformed, "records: record " + std::to_string(i) + " runs past the end");
    records.push_back({static_cast<std::uint8_t>(kind), std::string(key), std::string(body)});
  }
  // Leftover bytes are refused, so the input must be exactly one list.
  if (in.left() != 0) return syncError(SyncErrorKind::Malformed, "records: bytes after the last record");
  return records;
}

}  // namespace quillora::sync
