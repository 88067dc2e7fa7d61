/*
 * Runs jobs on a fixed set of threads that all wait on one condition variable for a shared queue.
 * idle_ counts the workers blocked in the wait, which lets tryRun refuse work no one could start
 * now. shutdown sets stopping_ and wakes everyone, and workers finish the queue before leaving.
 */
#include "http/worker_pool.h"

namespace quillora {

WorkerPool::WorkerPool(std::size_t threads) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::run(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;
    queue_.push_back(std::move(job));
  }
  cv_.notify_one();
}

bool WorkerPool::tryRun(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A job is taken only if waiting workers outnumber queued jobs: idle 2, queue 1 accepts; idle
    // 1, queue 1 refuses.
    if (stopping_ || idle_ <= queue_.size()) return false;
    queue_.push_back(std::move(job));
  }
  cv_.notify_one();
  return true;
}

void WorkerPool::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A second call after the threads are joined returns at once, so the destructor after an
    // explicit shutdown does nothing.
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void WorkerPool::work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    ++idle_;
    cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    // The predicate held with an empty queue, so stopping_ is set.
    if (queue_.empty()) return;  // stopping, nothing left
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace quillora
