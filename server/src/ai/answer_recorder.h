#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace quillora {

class Database;

// Stores an answer while it grows, on a thread of its own so that the stream never waits for
// the disk. The answer is created with its first text (an answer that received nothing is
// never stored) and becomes the turn's chosen one; later text is written at most every
// `interval`, and finish() writes the rest before it returns.
class AnswerRecorder {
 public:
  AnswerRecorder(Database& db, std::string turnId, std::chrono::milliseconds interval);
  ~AnswerRecorder();
  AnswerRecorder(const AnswerRecorder&) = delete;
  AnswerRecorder& operator=(const AnswerRecorder&) = delete;

  void append(std::string_view thinking, std::string_view content);
  void finish();

  const std::string& answerId() const { return answerId_; }

 private:
  void run();
  void store(const std::string& thinking, const std::string& content);

  Database& db_;
  const std::string turnId_;
  const std::chrono::milliseconds interval_;
  std::string answerId_;
  bool created_ = false;
  bool failed_ = false;

  std::mutex mu_;
  std::condition_variable cv_;
  std::string thinking_, content_;
  bool dirty_ = false;
  bool finishing_ = false;
  std::thread worker_;
};

}  // namespace quillora
