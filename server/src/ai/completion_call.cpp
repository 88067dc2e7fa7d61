/*
 * Runs one streamed chat completion to its end and returns the answer text whole, or a single
 * error in its place. Bytes from the provider client go into a CompletionStream, whose deltas
 * build up `out.content`. The data handler stops the transfer once the stream has seen "[DONE]" or
 * an error. The outcome is then judged in a fixed order: cancellation, an error inside the stream,
 * a transport or status failure, a body that was no event stream, a cut-short answer, and an empty
 * answer; the first that applies wins.
 */
#include "ai/completion_call.h"

#include <iostream>

#include "ai/chat_errors.h"
#include "ai/completion_stream.h"

namespace quillora {

CompletionResult completeWhole(ProviderClient& client, const ProviderRequest& request, const ProviderLimits& limits,
                               Cancellation& cancel, const std::string& providerAddress) {
  CompletionResult out;
  CompletionStream stream([&](const CompletionStream::Delta& d) {
    // Retracted text was appended earlier, so it is cut from the tail; the min keeps an over-long
    // retraction from underflowing (3 bytes held, 5 retracted leaves 0).
    if (!d.retracted.empty()) out.content.resize(out.content.size() - std::min(out.content.size(), d.retracted.size()));
    out.content += d.content;
  });
  ProviderOutcome outcome = client.post(request, limits, [&](std::string_view bytes) {
    stream.feed(bytes);
    return !stream.done() && !stream.error();
  }, cancel);
  // Stopped comes only from this handler returning false, which happens after "[DONE]" or an
  // error, so such a body still counts as read whole and gets finish().
  const bool readWhole = outcome.failure == ProviderFailure::None ||
                         (outcome.failure == ProviderFailure::Stopped && (stream.done() || stream.error()));
  if (readWhole) stream.finish(outcome.contentType);
  const std::string& key = request.apiKey;
  if (outcome.failure == ProviderFailure::Cancelled) {
    out.cancelled = true;
  } else if (stream.error()) {
    out.error = streamErrorText(scrubProviderText(*stream.error(), key));
  } else if (!readWhole) {
    std::string message =
        outcome.failure == ProviderFailure::HttpStatus ? scrubProviderText(providerErrorMessage(outcome.errorBody), key) : "";
    out.error = describeProviderFailure(outcome, message, providerAddress, limits);
  } else if (!stream.recognised()) {
    out.error = notAnEventStreamText(providerAddress);
  } else if (stream.finishReason() == CompletionStream::Finish::Length ||
             stream.finishReason() == CompletionStream::Finish::Filtered) {
    out.error = cutShortText(stream.finishReason() == CompletionStream::Finish::Length, stream.finishReasonText(),
                             stream.anyContent());
  } else if (!stream.anyContent()) {
    out.error = emptyAnswerText(stream.anyThinking(), scrubProviderText(stream.note(), key));
  }
  // Only the address and HTTP status are logged, never text the provider wrote.
  if (out.error)
    std::cerr << "[quillora-server] chapter pass via " << providerAddress << " failed"
              << (outcome.httpStatus ? " (HTTP " + std::to_string(outcome.httpStatus) + ")" : std::string()) << "\n";
  return out;
}

}  // namespace quillora
