#pragma once
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace quillora::test {

// What a client of "/api/ai.chat" received, read the way the panel reads it.
struct ChatReply {
  int status = 0;
  std::string contentType;
  nlohmann::json envelope;  // the JSON reply when the service refused before streaming
  std::vector<nlohmann::json> events;
  bool done = false;  // "[DONE]" arrived
  std::string thinking, content, error;
  int keepAlives = 0;  // ": keep-alive" comments received
};

// Posts a chat request to the service and reads the stream to its end. `onEvent` sees each
// event as it arrives; returning false hangs up, as a closed browser tab would, and so does
// `hangUpAfter` once that time has passed (0: never).
ChatReply postChat(int port, const nlohmann::json& request,
                   const std::function<bool(const nlohmann::json&)>& onEvent = {},
                   const std::string& language = "",
                   std::chrono::milliseconds hangUpAfter = std::chrono::milliseconds(0));

// A chat running in the background. `started` is true once its first event arrived within
// the wait given to startChat.
struct BackgroundChat {
  std::future<ChatReply> reply;
  bool started = false;
};
// Started once `contentEvents` pieces of the answer have arrived; `wait` is only a safety net.
BackgroundChat startChat(int port, const nlohmann::json& request, int contentEvents = 1,
                         std::chrono::milliseconds wait = std::chrono::minutes(2));

}  // namespace quillora::test
