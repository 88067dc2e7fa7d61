#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ai/cancellation.h"

namespace quillora {

// One chat being streamed. Whoever stops it can wait until it has stored what it received.
class RunningChat {
 public:
  RunningChat(std::string docId, std::string convId, std::string turnId)
      : docId(std::move(docId)), convId(std::move(convId)), turnId(std::move(turnId)) {}
  const std::string docId, convId, turnId;
  Cancellation cancel;

  void markFinished();
  bool waitFinished(std::chrono::milliseconds limit);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool finished_ = false;
};

// The chats in flight, by turn, so that `ai.cancel` can reach them. A new chat for a turn that
// still has one running stops the old one: the writer asked again.
class RunningChats {
 public:
  std::shared_ptr<RunningChat> start(const std::string& docId, const std::string& convId, const std::string& turnId);
  void remove(const std::shared_ptr<RunningChat>& chat);
  // Stops the chat of the turn, or every chat of the conversation when turnId is empty.
  std::vector<std::shared_ptr<RunningChat>> cancel(const std::string& docId, const std::string& convId,
                                                   const std::string& turnId);
  void cancelAll();

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<RunningChat>> byTurn_;
};

}  // namespace quillora
