#pragma once
#include <string>

namespace quillora {

// ISO 8601 UTC time with milliseconds, e.g. "2026-12-16T08:00:00.123Z". Successive calls in one
// process never return the same or an earlier text, so string order is creation order even
// when several versions are saved within one millisecond.
std::string nowIso();

}  // namespace quillora
