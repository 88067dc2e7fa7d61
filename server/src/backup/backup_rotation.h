#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace quillora {

using BackupTime = std::chrono::sys_time<std::chrono::milliseconds>;

struct BackupStamp {
  std::string id;
  BackupTime time;
};

// How many of the newest backups are always kept, and for how many days (UTC, today
// included) the newest backup of each day is kept besides them.
constexpr std::size_t kKeepNewest = 10;
constexpr int kKeepDays = 7;

// The backups the rotation removes at `now`: all but the kKeepNewest newest and the newest of
// each of the last kKeepDays days.
std::vector<std::string> backupsToRemove(std::vector<BackupStamp> backups, BackupTime now);

}  // namespace quillora
