#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "http/worker_pool.h"

namespace quillora {
namespace {

using namespace std::chrono_literals;

TEST(WorkerPool, TryRunRefusesOnlyWhenEveryWorkerIsBusy) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> started{0};
  std::promise<void> ran;
  // Declared after everything its jobs touch, so its threads are joined before those go: a
  // worker woken by the gate may still be inside `gate.wait()` when the test body returns.
  WorkerPool pool(2);
  auto hold = [&] {
    ++started;
    gate.wait();
  };
  // Workers need a moment to reach their wait; until then a refusal is correct too.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!pool.tryRun(hold) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  while (!pool.tryRun(hold) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  while (started < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  // Not ASSERT: returning early would leave both workers waiting on the gate for ever.
  EXPECT_EQ(started, 2);
  EXPECT_FALSE(pool.tryRun([] {}));

  // run() queues instead, and the queued job runs once a worker is free.
  pool.run([&] { ran.set_value(); });
  release.set_value();
  EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
}

TEST(WorkerPool, ShutdownRunsWhatWasQueuedAndRefusesLaterJobs) {
  std::atomic<int> done{0};
  WorkerPool pool(1);
  for (int i = 0; i < 20; ++i) pool.run([&] { ++done; });
  pool.shutdown();
  EXPECT_EQ(done, 20);
  EXPECT_FALSE(pool.tryRun([&] { ++done; }));
  pool.run([&] { ++done; });
  EXPECT_EQ(done, 20);
}

}  // namespace
}  // namespace quillora
