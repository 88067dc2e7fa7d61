#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "actions/lang.h"
#include "ai/provider_client.h"

namespace quillora {

class Database;

// Where the client's events go. write() returns false once the client is gone.
struct EventSink {
  std::function<bool(std::string_view)> write;
};

// Everything one chat needs once its request has been checked.
struct ChatJob {
  Database* db = nullptr;
  ProviderClient* client = nullptr;
  ProviderRequest request;
  ProviderLimits limits;
  std::string providerAddress;  // host[:port], for messages
  std::string turnId;
  bool showThinking = true;
  Lang lang = Lang::Zh;
  std::chrono::milliseconds heartbeat{10000};  // longest silence towards the client
};

// Streams the provider's answer to the client as `data: {"thinking"|"content"|"error": …}`
// events ending with `data: [DONE]` (or after the error event), storing the answer as it grows.
// `{"clearContent": true}` takes back the answer text sent so far when it turns out to have
// been thinking (a reply with only a closing </think>); `: keep-alive` comments fill silences.
// Every reply ends in text or an error: an answer the provider cut short or one with no text
// at all ends with an error event that says so (what arrived is kept).
// Returns once the answer is stored and the last event is written.
void runChat(const ChatJob& job, Cancellation& cancel, const EventSink& sink);

}  // namespace quillora
