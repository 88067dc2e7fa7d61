#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ai/cancellation.h"

namespace quillora {

// One streamed POST to an AI provider. The body is handed over as it arrives; the transport
// (libcurl here, WinHTTP on Windows) is hidden behind ProviderClient.
struct ProviderRequest {
  std::string url;
  std::string apiKey;  // empty: no Authorization header
  std::string body;    // JSON
  std::string method = "POST";  // or "GET" (no body; a JSON reply is expected)
};

struct ProviderLimits {
  std::chrono::milliseconds connect{15000};
  std::chrono::milliseconds firstByte{90000};  // from the start until the first byte of the reply
  std::chrono::milliseconds stall{90000};      // longest silence once the reply has begun
};

// Receives each piece of a successful (2xx) reply body; returns false to stop the transfer.
using OnProviderData = std::function<bool(std::string_view)>;

enum class ProviderFailure {
  None,
  Cancelled,         // Cancellation::cancel()
  Stopped,           // the data handler said stop
  HttpStatus,        // a non-2xx reply; see httpStatus and errorBody
  ConnectRefused,
  ResolveFailed,
  ConnectTimeout,
  Tls,
  FirstByteTimeout,
  Stalled,
  Dropped,           // the connection ended in the middle of the reply
  Other,
};

struct ProviderOutcome {
  ProviderFailure failure = ProviderFailure::None;
  int httpStatus = 0;
  std::string contentType;
  std::string errorBody;  // the start of a non-2xx reply's body
  std::string detail;     // the transport's own words, for the log (never holds the key)
};

class ProviderClient {
 public:
  virtual ~ProviderClient() = default;
  // Sends `req` (a POST unless its method says GET) under the same rules for both: no
  // redirects, the key only in the Authorization header.
  virtual ProviderOutcome post(const ProviderRequest& req, const ProviderLimits& limits,
                               const OnProviderData& onData, Cancellation& cancel) = 0;

  // A GET of a small reply, gathered whole (at most `maxBytes`; a longer one fails as Other).
  ProviderOutcome get(const std::string& url, const std::string& apiKey, const ProviderLimits& limits,
                      std::string& body, std::size_t maxBytes = 4 * 1024 * 1024);
};

std::unique_ptr<ProviderClient> makeProviderClient();

}  // namespace quillora
