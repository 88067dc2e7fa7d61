/*
 * Converts between civil dates and day numbers, parses fixed-format date and timestamp text, and
 * maps a UTC moment to a local day through a LocalZone. writersZone reads an atomic pointer that
 * ScopedWritersZone swaps in and restores, and falls back to the system's zone when it is null.
 * SystemZone finds its offset by turning localtime's fields back into seconds with dayNumber and
 * subtracting the UTC value.
 */
#include "util/calendar.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace quillora {

// Howard Hinnant's days-from-civil and civil-from-days, the standard closed forms.
long long dayNumber(int year, int month, int day) {
  // Years are counted from March, so the leap day falls last and January and February belong to
  // the previous year. As a check, 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe
  // 135080, and 4*146097 + 135080 - 719468 = 0.
  long long y = year - (month <= 2 ? 1 : 0);
  // Floors the division for negative years, so each era is a whole 400-year block.
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string formatDay(long long z) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  // mp counts months from March, so January and February fall in the next civil year.
  if (m <= 2) ++y;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", y, m, d);
  return buf;
}

namespace {

// Reads exactly n ASCII digits starting at from; a string that is too short or any other character
// fails.
bool digits(std::string_view s, std::size_t from, std::size_t n, int& out) {
  if (s.size() < from + n) return false;
  out = 0;
  for (std::size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<long long> parseDay(std::string_view s) {
  int y, m, d;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s, 0, 4, y) || !digits(s, 5, 2, m) || !digits(s, 8, 2, d))
    return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // February gets 29 days only in leap years: 2024-02-29 passes, while 2023-02-29 and 1900-02-29
  // do not.
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
  return dayNumber(y, m, d);
}

std::optional<long long> parseIsoSeconds(std::string_view s) {
  int h, mi, sec;
  // Only the first 19 characters are read, so fractions and any zone suffix after the seconds are
  // ignored. A seconds value of 60 is let through.
  if (s.size() < 19 || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
  auto day = parseDay(s.substr(0, 10));
  if (!day || !digits(s, 11, 2, h) || !digits(s, 14, 2, mi) || !digits(s, 17, 2, sec) || h > 23 || mi > 59 || sec > 60)
    return std::nullopt;
  return *day * 86400 + h * 3600 + mi * 60 + sec;
}

long long LocalZone::dayOf(long long utcSeconds) const {
  long long local = utcSeconds + static_cast<long long>(offsetMinutes(utcSeconds)) * 60;
  // Floors for moments before 1970: local -1 gives day -1, not day 0.
  return local >= 0 ? local / 86400 : (local - 86399) / 86400;
}

namespace {

class SystemZone : public LocalZone {
 public:
  int offsetMinutes(long long utcSeconds) const override {
    std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
#ifdef _WIN32
    // A failed conversion counts as UTC.
    if (localtime_s(&tm, &t) != 0) return 0;
#else
    if (!localtime_r(&t, &tm)) return 0;
#endif
    long long local = dayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 + tm.tm_hour * 3600 +
                      tm.tm_min * 60 + tm.tm_sec;
    // Local wall time read as if it were UTC, minus the real UTC seconds, is the offset. Two hours
    // east gives 7200 / 60 = 120.
    return static_cast<int>((local - utcSeconds) / 60);
  }
};

// Null means no scoped zone is in place.
std::atomic<const LocalZone*> current{nullptr};

}  // namespace

const LocalZone& systemZone() {
  static const SystemZone zone;
  return zone;
}

const LocalZone& writersZone() {
  const LocalZone* z = current.load();
  return z ? *z : systemZone();
}

// exchange returns the zone it replaces, and the destructor puts that zone back, so nested scopes
// unwind in reverse order.
ScopedWritersZone::ScopedWritersZone(const LocalZone& zone) : previous_(current.exchange(&zone)) {}
ScopedWritersZone::~ScopedWritersZone() { current.store(previous_); }

}  // namespace quillora
