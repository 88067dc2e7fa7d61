/*
 * Implements the small whole-reply GET on top of the virtual post, using a cancellation that
 * nobody triggers and a handler that appends each piece to the caller's body.
 */
#include "ai/provider_client.h"

namespace quillora {

ProviderOutcome ProviderClient::get(const std::string& url, const std::string& apiKey, const ProviderLimits& limits,
                                    std::string& body, std::size_t maxBytes) {
  ProviderRequest req;
  req.url = url;
  req.apiKey = apiKey;
  req.method = "GET";
  Cancellation never;
  bool tooLong = false;
  ProviderOutcome out = post(req, limits, [&](std::string_view piece) {
    if (body.size() + piece.size() > maxBytes) {
      tooLong = true;
      return false;
    }
    body.append(piece);
    return true;
  }, never);
  // Stopping at the limit is reported as Other with the limit, not as Stopped.
  if (tooLong) {
    out.failure = ProviderFailure::Other;
    out.detail = "reply longer than " + std::to_string(maxBytes) + " bytes";
  }
  return out;
}

}  // namespace quillora
