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
// The provider ended the answer early: for its length limit (`length`) or its content filter;
// `reason` is its own word for it and `partial` says whether some answer arrived (and is kept).
Text cutShortText(bool length, const std::string& reason, bool partial);
// The stream ended without any answer text; `thought` when only thinking came, and the
// provider's message when it gave one.
Text emptyAnswerText(bool thought, const std::string& providerMessage);
// The answer arrived but could not be stored (disk full, data file busy or damaged).
Text answerNotStoredText();
// A 2xx reply in which nothing could be read as an event stream.
Text notAnEventStreamText(const std::string& address);

// Removes the key from a text that came from outside (providers echo keys back in their
// errors) and shortens it to something that fits in a message.
std::string scrubProviderText(std::string text, const std::string& apiKey);

}  // namespace quillora
