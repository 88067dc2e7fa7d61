/*
 * Builds the time limits for provider calls from the writer's settings in seconds, letting
 * environment variables in milliseconds replace them, and gives the keep-alive interval towards
 * the client in the same way.
 */
#include "ai/chat_limits.h"

#include <cstdlib>
#include <string>

namespace quillora {

namespace {
// Only a whole positive decimal number replaces out: "1500" gives 1500 ms, while "", "0", "-5" or
// "15s" leave the current value.
void fromEnv(const char* name, std::chrono::milliseconds& out) {
  const char* v = std::getenv(name);
  if (!v || !*v) return;
  char* end = nullptr;
  long long ms = std::strtoll(v, &end, 10);
  if (end && *end == '\0' && ms > 0) out = std::chrono::milliseconds(ms);
}
}  // namespace

ProviderLimits chatLimits(long long firstByteSeconds, long long silenceSeconds) {
  ProviderLimits l;
  l.firstByte = std::chrono::seconds(firstByteSeconds);
  l.stall = std::chrono::seconds(silenceSeconds);
  // The connect limit has no setting here and keeps ProviderLimits' own default unless the
  // variable is set.
  fromEnv("QUILLORA_AI_CONNECT_TIMEOUT_MS", l.connect);
  fromEnv("QUILLORA_AI_FIRST_BYTE_TIMEOUT_MS", l.firstByte);
  fromEnv("QUILLORA_AI_STALL_TIMEOUT_MS", l.stall);
  return l;
}

std::chrono::milliseconds heartbeatFromEnv() {
  std::chrono::milliseconds ms{10000};
  fromEnv("QUILLORA_AI_HEARTBEAT_MS", ms);
  return ms;
}

}  // namespace quillora
