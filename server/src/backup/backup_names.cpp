/*
 * Turns a backup time into its id, reads an id back into a time, and spells a time in ISO 8601.
 * Both spellings come from one split of the time into UTC calendar fields, and parsing accepts
 * only text that formats back to itself.
 */
#include "backup/backup_names.h"

#include <cstdio>

namespace quillora {

namespace {

struct Fields {
  int year, month, day, hour, minute, second, milli;
};

// Floors to the UTC day for the date, then takes hours, minutes, seconds and milliseconds from
// what is left of that day; milli stays within 0 to 999 because BackupTime counts milliseconds.
Fields split(BackupTime time) {
  using namespace std::chrono;
  const auto dayPoint = floor<days>(time);
  const year_month_day ymd{dayPoint};
  const hh_mm_ss hms{time - dayPoint};
  return {static_cast<int>(ymd.year()),        static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(hms.hours().count()),
          static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()),
          static_cast<int>(hms.subseconds().count())};
}

}  // namespace

std::string backupIdFor(BackupTime time) {
  Fields f = split(time);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d%03dZ", f.year, f.month, f.day, f.hour, f.minute,
                f.second, f.milli);
  return buf;
}

std::optional<BackupTime> parseBackupId(const std::string& id) {
  // An id is 19 characters: eight date digits, 'T', nine time digits (hhmmss then milliseconds),
  // 'Z'.
  if (id.size() != 19 || id[8] != 'T' || id[18] != 'Z') return std::nullopt;
  for (std::size_t i = 0; i < 18; ++i)
    if (i != 8 && (id[i] < '0' || id[i] > '9')) return std::nullopt;
  auto num = [&](std::size_t at, std::size_t len) { return std::stoi(id.substr(at, len)); };
  using namespace std::chrono;
  const year_month_day ymd{year{num(0, 4)}, month{static_cast<unsigned>(num(4, 2))}, day{static_cast<unsigned>(num(6, 2))}};
  int h = num(9, 2), m = num(11, 2), s = num(13, 2), ms = num(15, 3);
  if (!ymd.ok() || h > 23 || m > 59 || s > 59) return std::nullopt;
  BackupTime t = sys_days{ymd} + hours{h} + minutes{m} + seconds{s} + milliseconds{ms};
  // Only the one canonical spelling of a time is an id.
  if (backupIdFor(t) != id) return std::nullopt;
  return t;
}

std::string isoTime(BackupTime time) {
  Fields f = split(time);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", f.year, f.month, f.day, f.hour, f.minute,
                f.second, f.milli);
  return buf;
}

}  // namespace quillora
