/*
 * Serialises writes to the client and keeps the time of the last write. A background thread
 * created with StreamHeartbeat sleeps until an interval has passed since that write. If nothing
 * else has written meanwhile, it sends a keep-alive comment, and on the first failed write it
 * calls onGone and exits. The destructor wakes the thread and joins it.
 */
#include "ai/stream_heartbeat.h"

namespace quillora {

bool SharedSink::write(std::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  if (gone_) return false;
  // A failed write marks the sink gone for good, and every later write returns false without
  // calling write_.
  if (!write_(text)) gone_ = true;
  last_ = std::chrono::steady_clock::now();
  return !gone_;
}

bool SharedSink::gone() const {
  std::lock_guard<std::mutex> lock(mu_);
  return gone_;
}

std::chrono::steady_clock::time_point SharedSink::lastWrite() const {
  std::lock_guard<std::mutex> lock(mu_);
  return last_;
}

StreamHeartbeat::StreamHeartbeat(SharedSink& sink, std::chrono::milliseconds interval, std::function<void()> onGone)
    : sink_(sink), interval_(interval), onGone_(std::move(onGone)), thread_([this] { run(); }) {}

StreamHeartbeat::~StreamHeartbeat() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  cv_.notify_one();
  thread_.join();
}

void StreamHeartbeat::run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    auto due = sink_.lastWrite() + interval_;
    if (cv_.wait_until(lock, due, [this] { return stopping_; })) return;
    // A chat write may have happened while this thread waited, so it checks again and resets the
    // wait instead of sending.
    if (std::chrono::steady_clock::now() < sink_.lastWrite() + interval_) continue;
    if (!sink_.write(": keep-alive\n\n")) {
      onGone_();
      return;
    }
  }
}

}  // namespace quillora
