/*
 * Formats the current UTC time with milliseconds, after forcing each result past the previous one
 * under a mutex.
 */
#include "util/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace quillora {

std::string nowIso() {
  static std::mutex mu;
  static long long lastMs = 0;
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  {
    std::lock_guard<std::mutex> lock(mu);
    // A clock that stands still or steps back is bumped one millisecond past the last value. Two
    // calls in millisecond 1000 return 1000 and 1001, so results may run ahead of the clock.
    if (ms <= lastMs) ms = lastMs + 1;
    lastMs = ms;
  }
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
#ifdef _WIN32
  gmtime_s(&tm, &secs);
#else
  gmtime_r(&secs, &tm);
#endif
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  return buf;
}

}  // namespace quillora
