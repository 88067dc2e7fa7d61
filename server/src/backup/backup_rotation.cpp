/*
 * Picks the backups to delete. It sorts newest first, with ties broken by id. The first
 * kKeepNewest always survive, and so does each day's newest from today back kKeepDays-1 days.
 * Backups dated after today take no day slot.
 */
#include "backup/backup_rotation.h"

#include <algorithm>
#include <set>

namespace quillora {

std::vector<std::string> backupsToRemove(std::vector<BackupStamp> backups, BackupTime now) {
  std::sort(backups.begin(), backups.end(), [](const BackupStamp& a, const BackupStamp& b) {
    return a.time != b.time ? a.time > b.time : a.id > b.id;
  });
  const auto today = std::chrono::floor<std::chrono::days>(now);
  std::set<std::chrono::sys_days> daysKept;
  std::vector<std::string> remove;
  for (std::size_t i = 0; i < backups.size(); ++i) {
    const auto day = std::chrono::floor<std::chrono::days>(backups[i].time);
    // Newest first, so the first backup seen of a day is that day's newest.
    bool dayKeeper = day <= today && today - day < std::chrono::days(kKeepDays) && daysKept.insert(day).second;
    // For example, the eleventh newest stays only if it is its day's newest within that window.
    if (i >= kKeepNewest && !dayKeeper) remove.push_back(backups[i].id);
  }
  return remove;
}

}  // namespace quillora
