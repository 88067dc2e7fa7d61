#pragma once
#include <optional>
#include <string>

#include "actions/lang.h"
#include "ai/provider_client.h"

namespace quillora {

// One request to the provider whose answer is wanted whole (not shown as it arrives).
struct CompletionResult {
  std::string content;          // the answer text (thinking is left out)
  bool cancelled = false;       // stopped through the Cancellation
  std::optional<Text> error;    // what went wrong, for the writer
};

// Sends `request` (a streamed chat completion) and gathers its answer; a failure of any kind
// (status, transport, an error inside the stream, an empty or cut-short answer) comes back as
// `error`, with the key scrubbed from anything the provider wrote.
CompletionResult completeWhole(ProviderClient& client, const ProviderRequest& request, const ProviderLimits& limits,
                               Cancellation& cancel, const std::string& providerAddress);

}  // namespace quillora
