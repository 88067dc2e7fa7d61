#include "ai/answer_recorder.h"

#include <iostream>

#include "ai/conversation_store.h"
#include "store/db.h"
#include "util/ids.h"

namespace quillora {

AnswerRecorder::AnswerRecorder(Database& db, std::string turnId, std::chrono::milliseconds interval)
    : db_(db), turnId_(std::move(turnId)), interval_(interval), answerId_(newId()), worker_([this] { run(); }) {}

AnswerRecorder::~AnswerRecorder() { finish(); }

void AnswerRecorder::append(std::string_view thinking, std::string_view content) {
  if (thinking.empty() && content.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    thinking_.append(thinking);
    content_.append(content);
    dirty_ = true;
  }
  cv_.notify_one();
}

void AnswerRecorder::finish() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    finishing_ = true;
  }
  cv_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void AnswerRecorder::run() {
  auto lastWrite = std::chrono::steady_clock::now() - interval_;
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return dirty_ || finishing_; });
    if (!dirty_ && finishing_) return;
    // The first text is stored at once, so a crash right after it still keeps the answer.
    if (created_ && !finishing_) cv_.wait_until(lock, lastWrite + interval_, [this] { return finishing_; });
    std::string thinking = thinking_, content = content_;
    dirty_ = false;
    lock.unlock();
    store(thinking, content);
    lastWrite = std::chrono::steady_clock::now();
    lock.lock();
  }
}

void AnswerRecorder::store(const std::string& thinking, const std::string& content) {
  if (failed_) return;
  try {
    db_.write([&](Connection& c) {
      if (created_) updateAnswer(c, answerId_, content, thinking);
      else appendAnswer(c, turnId_, answerId_, content, thinking);
    });
    created_ = true;
  } catch (const DbError& e) {
    // Typically the conversation was deleted while its answer streamed; nothing is left to keep.
    failed_ = true;
    std::cerr << "[quillora-server] ai.chat: cannot store the answer of turn " << turnId_ << ": " << e.what() << "\n";
  }
}

}  // namespace quillora
