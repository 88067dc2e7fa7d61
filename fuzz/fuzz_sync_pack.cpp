// Pack and manifest reading under a fixed key: whatever the bytes, a refusal with a reason or
// records that pack again to the same records, never a crash or more memory than the limits.
// Bytes straight off a disk cannot pass the seal, so the first byte chooses how deep to go:
// 0 the bytes as a pack file, 1 as a pack's compressed payload sealed properly, 2 as its
// records sealed and compressed properly, 3 as a manifest file, 4 as a manifest's sealed text.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "sync/manifest.h"
#include "sync/pack.h"
#include "sync/pack_envelope.h"
#include "sync/zstd_frame.h"

namespace {

using namespace quillora::sync;

const DataKey& key() {
  static const DataKey k = DataKey::fromBytes({0x51, 0x4c, 0x50, 0x4b});
  return k;
}
const DeviceId kDevice = *RandomId::fromHex("0123456789abcdef0123456789abcdef");
constexpr std::uint64_t kSequence = 2;
// Small enough for the fuzzer's memory, large enough to take every input it makes.
const PackLimits kLimits{1024 * 1024, 4096};

// Records read back pack again into the same records.
void checkRecords(const SyncResult<std::vector<PackRecord>>& decoded) {
  if (!decoded) return;
  auto again = encodePack(decoded.value(), key(), kLimits);
  FUZZ_CHECK(again.ok(), "records that were read can be written");
  auto reread = decodePack(again->name, again->bytes, key(), kLimits);
  FUZZ_CHECK(reread.ok(), "a pack just written reads back");
  auto sorted = decoded.value();
  std::stable_sort(sorted.begin(), sorted.end(), [](const PackRecord& a, const PackRecord& b) { return a.key < b.key; });
  FUZZ_CHECK(reread.value() == sorted, "the same records, in key order");
}

bool sealIntact(SyncErrorKind kind) {
  return kind != SyncErrorKind::NameMismatch && kind != SyncErrorKind::NotAuthentic && kind != SyncErrorKind::Truncated;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
    case 0: {
      auto decoded = decodePack(sha256Hex(bytes), bytes, key(), kLimits);
      FUZZ_CHECK(decoded.ok() || decoded.error().kind != SyncErrorKind::NameMismatch, "a file matches its own hash");
      checkRecords(decoded);
      break;
    }
    case 1:
    case 2: {
      const std::string payload = data[0] % 5 == 1 ? std::string(bytes) : compressFrame(bytes, 1);
      const std::string file = sealPackPayload(payload, key());
      auto decoded = decodePack(sha256Hex(file), file, key(), kLimits);
      FUZZ_CHECK(decoded.ok() || sealIntact(decoded.error().kind), "a sound seal is not refused as damaged");
      if (data[0] % 5 == 2) {
        auto direct = parseRecords(bytes, kLimits.maxRecords);
        FUZZ_CHECK(decoded.ok() == direct.ok() || (!decoded.ok() && decoded.error().kind == SyncErrorKind::TooLarge),
                   "the pack reads its records as the record reader does");
        FUZZ_CHECK(!decoded.ok() || decoded.value() == direct.value(), "the same records either way");
      }
      checkRecords(decoded);
      break;
    }
    case 3: {
      auto opened = openManifest(bytes, key(), kDevice, kSequence);
      FUZZ_CHECK(!opened.ok(), "nothing unsealed opens");
      break;
    }
    case 4: {
      auto opened = openManifest(sealManifestText(bytes, key(), kDevice, kSequence), key(), kDevice, kSequence);
      FUZZ_CHECK(opened.ok() || opened.error().kind == SyncErrorKind::Malformed, "behind a sound seal only the rules refuse");
      if (opened.ok()) {
        auto again = openManifest(sealManifest(opened.value(), key()), key(), kDevice, kSequence);
        FUZZ_CHECK(again.ok() && again.value() == opened.value(), "a manifest read back writes and reads the same");
      }
      break;
    }
  }
  return 0;
}
