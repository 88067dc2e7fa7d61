/*
 * Builds 16-byte ids from fresh random bytes, raw bytes or hex text. Both parsers return nothing
 * rather than throw, and they refuse any length but the exact one.
 */
#include "sync/random_id.h"

#include <cstring>

#include "sync/crypto_basics.h"

namespace quillora::sync {

RandomId RandomId::generate() { return *fromBytes(randomBytes(kSize)); }

std::optional<RandomId> RandomId::fromBytes(std::string_view raw) {
  if (raw.size() != kSize) return std::nullopt;
  RandomId id;
  std::memcpy(id.bytes.data(), raw.data(), kSize);
  return id;
}

std::optional<RandomId> RandomId::fromHex(std::string_view text) {
  // Only 32 hex digits go on to decoding.
  auto raw = text.size() == 2 * kSize ? sync::fromHex(text) : std::nullopt;
  if (!raw) return std::nullopt;
  return fromBytes(*raw);
}

std::string RandomId::hex() const { return toHex(raw()); }

}  // namespace quillora::sync
