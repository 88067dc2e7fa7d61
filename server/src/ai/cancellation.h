#pragma once
#include <functional>
#include <mutex>

namespace quillora {

// A stop request that may come from another thread. The transfer that is running registers a
// waker so that a stop interrupts its wait at once instead of at its next poll.
class Cancellation {
 public:
  void cancel() {
    std::lock_guard<std::mutex> lock(mu_);
    cancelled_ = true;
    if (waker_) waker_();
  }
  bool cancelled() const {
    std::lock_guard<std::mutex> lock(mu_);
    return cancelled_;
  }
  // Pass nullptr before the woken object goes away.
  void setWaker(std::function<void()> waker) {
    std::lock_guard<std::mutex> lock(mu_);
    waker_ = std::move(waker);
  }

 private:
  mutable std::mutex mu_;
  bool cancelled_ = false;
  std::function<void()> waker_;
};

}  // namespace quillora
