#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace quillora {

// The client's end of a chat stream, shared by the chat and its heartbeat: one writer at a
// time, and the time of the last write so the heartbeat speaks only into silence.
class SharedSink {
 public:
  explicit SharedSink(std::function<bool(std::string_view)> write) : write_(std::move(write)) {}
  // False once the client is gone; nothing is written after that.
  bool write(std::string_view text);
  bool gone() const;
  std::chrono::steady_clock::time_point lastWrite() const;

 private:
  std::function<bool(std::string_view)> write_;
  mutable std::mutex mu_;
  bool gone_ = false;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// While a model thinks in silence (or hides its thinking), nothing is written to the client,
// and a client that has gone would go unnoticed until the model speaks. An event-stream
// comment after each `interval` of silence finds out; `onGone` runs once when it does.
class StreamHeartbeat {
 public:
  StreamHeartbeat(SharedSink& sink, std::chrono::milliseconds interval, std::function<void()> onGone);
  ~StreamHeartbeat();
  StreamHeartbeat(const StreamHeartbeat&) = delete;
  StreamHeartbeat& operator=(const StreamHeartbeat&) = delete;

 private:
  void run();

  SharedSink& sink_;
  const std::chrono::milliseconds interval_;
  std::function<void()> onGone_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quillora
