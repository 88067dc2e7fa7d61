#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quillora {

// Days are counted from 1970-01-01 (day 0) in the proleptic Gregorian calendar, so a run of
// days is a run of integers whatever the months do.
long long dayNumber(int year, int month, int day);
std::string formatDay(long long dayNumber);  // "YYYY-MM-DD"
std::optional<long long> parseDay(std::string_view yyyyMmDd);

// Seconds since 1970 of a stored time ("2026-12-16T08:00:00.123Z"); nothing for other text.
std::optional<long long> parseIsoSeconds(std::string_view iso);

// Which calendar day a moment falls on where the writer is: the system's zone in the service,
// a fixed offset in tests.
class LocalZone {
 public:
  virtual ~LocalZone() = default;
  // Minutes east of UTC at the given moment (daylight saving included).
  virtual int offsetMinutes(long long utcSeconds) const = 0;
  long long dayOf(long long utcSeconds) const;
};

class FixedZone : public LocalZone {
 public:
  explicit FixedZone(int minutesEast) : minutes_(minutesEast) {}
  int offsetMinutes(long long) const override { return minutes_; }

 private:
  int minutes_;
};

const LocalZone& systemZone();

// The zone the service counts writing days in. Tests put a fixed one in place with
// ScopedWritersZone; everything else uses the system's.
const LocalZone& writersZone();

class ScopedWritersZone {
 public:
  explicit ScopedWritersZone(const LocalZone& zone);
  ~ScopedWritersZone();
  ScopedWritersZone(const ScopedWritersZone&) = delete;
  ScopedWritersZone& operator=(const ScopedWritersZone&) = delete;

 private:
  const LocalZone* previous_;
};

}  // namespace quillora
