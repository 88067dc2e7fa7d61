/*
 * Tests that AnswerRecorder keeps streamed thinking and answer text whole when storage writes
 * fail. FakeStorage gives the recorder a writer callback. The callback records the text it last
 * received, checks that a create comes before any update, and throws a DbError when a queued
 * failure matches the kind of write. Each test appends text, sometimes sleeps between appends,
 * then calls finish. It then compares what storage holds with the recorder's failure counters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "ai/answer_recorder.h"
#include "store/db.h"

namespace quillora {
namespace {

using namespace std::chrono_literals;

// What reached storage, with a write that fails on demand.
struct FakeStorage {
  // Held by every writer call for the whole write, including the failure check.
  std::mutex mu;
  // Each entry is used up by one matching write, so duplicates queue several failures in a row.
  std::vector<std::string> failOn;  // "create" or "update": the next such write fails once
  bool created = false;
  std::string thinking, content;
  int calls = 0;

  // The lambda captures this; each test declares its storage before the recorder, so storage is
  // destroyed after it.
  AnswerRecorder::Writer writer() {
    return [this](bool create, const std::string& t, const std::string& c) {
      std::lock_guard<std::mutex> lock(mu);
      ++calls;
      const std::string kind = create ? "create" : "update";
      for (auto it = failOn.begin(); it != failOn.end(); ++it)
        if (*it == kind) {
          // The throw follows the erase at once, so the invalidated iterator is never advanced.
          failOn.erase(it);
          throw DbError(5, "database is locked");
        }
      // A failed create leaves created false, so the next attempt must again be a create.
      if (create) EXPECT_FALSE(created) << "created twice";
      if (!create) EXPECT_TRUE(created) << "updated before created";
      created = true;
      // Only the latest text is kept, so passing checks prove each write carried the whole text so
      // far, not just the new part.
      thinking = t;
      content = c;
    };
  }
};

// One failed write loses nothing: the next write carries the whole text, and the failure is
// counted (and logged) once.
TEST(AnswerRecorder, AFailedWriteIsReportedAndRecordingGoesOn) {
  // Runs once with the first create failing and once with the first update failing.
  for (const char* failing : {"create", "update"}) {
    SCOPED_TRACE(failing);
    FakeStorage storage;
    storage.failOn = {failing};
    AnswerRecorder recorder(storage.writer(), "turn", 5ms);
    recorder.append("", "first ");
    std::this_thread::sleep_for(30ms);
    recorder.append("t", "second ");
    std::this_thread::sleep_for(30ms);
    recorder.append("", "third");
    recorder.finish();
    EXPECT_EQ(storage.content, "first second third");
    EXPECT_EQ(storage.thinking, "t");
    EXPECT_EQ(recorder.failedWrites(), 1);
  }
}

TEST(AnswerRecorder, TheLastWriteIsTriedAgainOnceAtTheEnd) {
  FakeStorage storage;
  AnswerRecorder recorder(storage.writer(), "turn", 1h);
  recorder.append("", "only");
  std::this_thread::sleep_for(20ms);
  storage.failOn = {"update"};
  recorder.append("", " more");
  recorder.finish();
  EXPECT_EQ(storage.content, "only more");
  EXPECT_EQ(recorder.failedWrites(), 1);
  EXPECT_FALSE(recorder.lastWriteFailed()) << "the retry stored the whole answer";

  // Storage that never comes back does not hold the end of the stream.
  FakeStorage broken;
  // A hundred queued failures fail every create that finish attempts, so the answer is never
  // created and finish must give up within the bound below.
  broken.failOn = std::vector<std::string>(100, "create");
  AnswerRecorder stuck(broken.writer(), "turn", 1h);
  stuck.append("", "lost");
  auto t0 = std::chrono::steady_clock::now();
  stuck.finish();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
  EXPECT_FALSE(broken.created);
  EXPECT_GE(stuck.failedWrites(), 1);
  EXPECT_TRUE(stuck.lastWriteFailed());
}

TEST(AnswerRecorder, RetractedAnswerTextBecomesThinking) {
  FakeStorage storage;
  AnswerRecorder recorder(storage.writer(), "turn", 1ms);
  recorder.append("", "bare thinking");
  // 13 is the length of "bare thinking", so all content appended so far is withdrawn; the next
  // append brings the same text as thinking.
  recorder.retractContent(13);
  recorder.append("bare thinking", "The answer.");
  recorder.finish();
  EXPECT_EQ(storage.thinking, "bare thinking");
  EXPECT_EQ(storage.content, "The answer.");
}

}  // namespace
}  // namespace quillora
