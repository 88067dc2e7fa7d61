/*
 * Tracks the chats being streamed, one per turn id, so that they can be cancelled and their end
 * awaited. Each chat carries its own finished flag, which is guarded by its mutex and signalled
 * through its condition variable.
 */
#include "ai/running_chats.h"

namespace quillora {

void RunningChat::markFinished() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    finished_ = true;
  }
  cv_.notify_all();
}

bool RunningChat::waitFinished(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate covers a markFinished that came before the wait, and spurious wakeups; false
  // means the limit ran out first.
  return cv_.wait_for(lock, limit, [this] { return finished_; });
}

std::shared_ptr<RunningChat> RunningChats::start(const std::string& docId, const std::string& convId,
                                                 const std::string& turnId) {
  auto chat = std::make_shared<RunningChat>(docId, convId, turnId);
  std::shared_ptr<RunningChat> previous;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto& slot = byTurn_[turnId];
    previous = std::move(slot);
    slot = chat;
  }
  // The old chat is cancelled outside the lock, after the new one already holds the slot.
  if (previous) previous->cancel.cancel();
  return chat;
}

void RunningChats::remove(const std::shared_ptr<RunningChat>& chat) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = byTurn_.find(chat->turnId);
  // Only the same chat is erased, so an older chat ending late cannot unregister its replacement.
  if (it != byTurn_.end() && it->second == chat) byTurn_.erase(it);
}

std::vector<std::shared_ptr<RunningChat>> RunningChats::cancel(const std::string& docId, const std::string& convId,
                                                               const std::string& turnId) {
  std::vector<std::shared_ptr<RunningChat>> hit;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [turn, chat] : byTurn_) {
      if (chat->docId != docId || chat->convId != convId) continue;
      if (!turnId.empty() && turn != turnId) continue;
      hit.push_back(chat);
    }
  }
  // Chats are cancelled after the lock is released and are returned so the caller can wait on each
  // one.
  for (const auto& chat : hit) chat->cancel.cancel();
  return hit;
}

void RunningChats::cancelAll() {
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& [turn, chat] : byTurn_) chat->cancel.cancel();
}

}  // namespace quillora
