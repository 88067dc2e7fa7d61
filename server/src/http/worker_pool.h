#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillora {

// A fixed set of threads running jobs in arrival order.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues the job; it runs as soon as a worker is free.
  void run(std::function<void()> job);
  // Takes the job only when a worker is free for it now; never queues.
  bool tryRun(std::function<void()> job);
  // Runs what is queued, then joins the threads. Jobs offered later are refused.
  void shutdown();

 private:
  void work();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quillora
