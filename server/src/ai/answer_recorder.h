#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace quillora {

class Database;

// Stores an answer while it grows, on a thread of its own so that the stream never waits for
// the disk. The answer is created with its first text (an answer that received nothing is
// never stored) and becomes the turn's chosen one; later text is written at most every
// `interval`, and finish() writes the rest before it returns. A write that fails is logged once
// and the next one tries again with the whole text, so one busy moment loses nothing.
class AnswerRecorder {
 public:
  // Stores the whole answer so far; `create` is true until a write has succeeded. Throws
  // DbError when it cannot.
  using Writer = std::function<void(bool create, const std::string& thinking, const std::string& content)>;

  AnswerRecorder(Database& db, std::string turnId, std::chrono::milliseconds interval);
  AnswerRecorder(Writer writer, std::string turnId, std::chrono::milliseconds interval);
  ~AnswerRecorder();
  AnswerRecorder(const AnswerRecorder&) = delete;
  AnswerRecorder& operator=(const AnswerRecorder&) = delete;

  void append(std::string_view thinking, std::string_view content);
  // The last `n` bytes of answer text were thinking: they leave the answer (append the
  // thinking itself as usual).
  void retractContent(std::size_t n);
  void finish();

  int failedWrites() const;
  // After finish(): the last write, with the whole answer, failed too, so what the writer saw
  // is not stored (or stored only in part).
  bool lastWriteFailed() const;

  const std::string& answerId() const { return answerId_; }

 private:
  void run();
  bool store(const std::string& thinking, const std::string& content);

  Writer writer_;
  const std::string turnId_;
  const std::chrono::milliseconds interval_;
  std::string answerId_;
  bool created_ = false;
  int failedWrites_ = 0;
  bool lastWriteFailed_ = false;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::string thinking_, content_;
  bool dirty_ = false;
  bool finishing_ = false;
  std::thread worker_;
};

}  // namespace quillora
