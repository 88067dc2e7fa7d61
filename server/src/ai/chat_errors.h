#pragma once
#include <string>

#include "actions/lang.h"
#include "ai/provider_client.h"

namespace quillora {

// What went wrong with the provider, told so the user knows what to check. `providerMessage`
// is the provider's own explanation when it gave one.
Text describeProviderFailure(const ProviderOutcome& o, const std::string& providerMessage,
                             const std::string& address, const ProviderLimits& limits);
// An error object the provider sent inside its stream.
Text streamErrorText(const std::string& providerMessage);
// A 2xx reply in which nothing could be read as an event stream.
Text notAnEventStreamText(const std::string& address);

// Removes the key from a text that came from outside (providers echo keys back in their
// errors) and shortens it to something that fits in a message.
std::string scrubProviderText(std::string text, const std::string& apiKey);

}  // namespace quillora
