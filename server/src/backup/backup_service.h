#pragma once
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backup/backup_rotation.h"

namespace quillora {

class Database;

struct BackupInfo {
  std::string id;
  BackupTime time;
  std::uintmax_t size = 0;
  std::optional<long long> articles;  // none when the file cannot be read
};

// True when the database file (or its WAL) was written after the newest backup in the folder
// began. Ask before the database is opened: opening creates the WAL file afresh.
bool changedSinceLastBackup(const std::filesystem::path& dbFile, const std::filesystem::path& folder);

// The rotating backups of one live database in one folder. Every operation holds one lock, so
// a scheduled backup, a "back up now" and a restore never overlap.
class BackupService {
 public:
  BackupService(Database& live, std::filesystem::path folder);
  ~BackupService();

  // Newest first. Only ids from this list are accepted by restore.
  std::vector<BackupInfo> list();
  // Makes a backup now and rotates; throws BackupError.
  BackupInfo create();
  // Backs up the current state, then replaces the live data with the backup `id` once it is
  // checked. Throws BackupError; the live data is untouched unless the copy itself began.
  void restore(const std::string& id);

  // Makes a backup when another connection committed since the last one; a failure is logged
  // and writing carries on. True when a backup was made.
  bool createIfChanged(const char* why);
  // Makes a backup; a failure is logged and writing carries on.
  bool createLogged(const char* why);

  // Calls createIfChanged every `interval`, on a thread of its own, until destruction; with
  // `firstNow`, that thread first makes a backup at once (logged as `firstNow`).
  void startSchedule(std::chrono::milliseconds interval, const char* firstNow = nullptr);

 private:
  BackupInfo createLocked();
  void rotateLocked();
  // A backup with its rotation; a failure is logged and reported as false, never thrown.
  bool createLoggedWhen(const char* why, bool onlyAfterAChange);
  std::vector<BackupInfo> listLocked();
  void runSchedule(std::chrono::milliseconds interval);

  Database& live_;
  std::filesystem::path folder_;
  std::mutex mu_;
  std::map<std::string, std::optional<long long>> articleCounts_;  // backup files never change
  class ChangeWatch;
  std::unique_ptr<ChangeWatch> watch_;
  long long seenVersion_ = 0;

  std::mutex stopMu_;
  std::condition_variable stopCv_;
  bool stopping_ = false;
  std::thread schedule_;
};

}  // namespace quillora
