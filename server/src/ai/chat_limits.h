#pragma once
#include "ai/provider_client.h"

namespace quillora {

// Time limits for provider calls: the writer's own waits (seconds, from the settings), unless
// QUILLORA_AI_CONNECT_TIMEOUT_MS, QUILLORA_AI_FIRST_BYTE_TIMEOUT_MS or
// QUILLORA_AI_STALL_TIMEOUT_MS are set (tests shorten them).
ProviderLimits chatLimits(long long firstByteSeconds, long long silenceSeconds);
// Longest silence towards the client before a keep-alive comment: 10 s, or
// QUILLORA_AI_HEARTBEAT_MS when set.
std::chrono::milliseconds heartbeatFromEnv();

}  // namespace quillora
