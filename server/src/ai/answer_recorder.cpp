#include "ai/answer_recorder.h"

#include <iostream>

#include "ai/conversation_store.h"
#include "store/db.h"
#include "util/ids.h"

namespace quillora {

AnswerRecorder::AnswerRecorder(Database& db, std::string turnId, std::chrono::milliseconds interval)
    : AnswerRecorder(Writer(), std::move(turnId), interval) {
  writer_ = [this, &db](bool create, const std::string& thinking, const std::string& content) {
    db.write([&](Connection& c) {
      if (create) appendAnswer(c, turnId_, answerId_, content, thinking);
      else updateAnswer(c, answerId_, content, thinking);
    });
  };
}

// The worker starts at the first append, so the delegating constructor above can still set
// the writer.
AnswerRecorder::AnswerRecorder(Writer writer, std::string turnId, std::chrono::milliseconds interval)
    : writer_(std::move(writer)), turnId_(std::move(turnId)), interval_(interval), answerId_(newId()) {}

AnswerRecorder::~AnswerRecorder() { finish(); }

void AnswerRecorder::append(std::string_view thinking, std::string_view content) {
  if (thinking.empty() && content.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    thinking_.append(thinking);
    content_.append(content);
    dirty_ = true;
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
  }
  cv_.notify_one();
}

void AnswerRecorder::retractContent(std::size_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  content_.resize(content_.size() - std::min(n, content_.size()));
  dirty_ = true;
}

bool AnswerRecorder::lastWriteFailed() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lastWriteFailed_;
}

int AnswerRecorder::failedWrites() const {
  std::lock_guard<std::mutex> lock(mu_);
  return failedWrites_;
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
  bool lastFailed = false, retriedAtEnd = false;
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return dirty_ || finishing_; });
    if (!dirty_ && finishing_) {
      lastWriteFailed_ = lastFailed;
      return;
    }
    // The first text is stored at once, so a crash right after it still keeps the answer.
    if ((created_ || lastFailed) && !finishing_) cv_.wait_until(lock, lastWrite + interval_, [this] { return finishing_; });
    std::string thinking = thinking_, content = content_;
    dirty_ = false;
    lock.unlock();
    lastFailed = !store(thinking, content);
    lastWrite = std::chrono::steady_clock::now();
    lock.lock();
    // A failed write is tried again even when no new text comes, but only once at the end so a
    // deleted conversation cannot hold the stream open.
    if (lastFailed && (!finishing_ || !retriedAtEnd)) {
      dirty_ = true;
      retriedAtEnd = finishing_;
    }
  }
}

bool AnswerRecorder::store(const std::string& thinking, const std::string& content) {
  try {
    writer_(!created_, thinking, content);
    created_ = true;
    return true;
  } catch (const DbError& e) {
    // A busy database, a full disk, or the conversation deleted meanwhile: said once, and the
    // next write tries again with the whole text.
    std::lock_guard<std::mutex> lock(mu_);
    if (failedWrites_++ == 0)
      std::cerr << "[quillora-server] ai.chat: cannot store the answer of turn " << turnId_ << ": " << e.what() << "\n";
    return false;
  }
}

}  // namespace quillora
