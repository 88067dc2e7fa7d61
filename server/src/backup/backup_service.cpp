#include "backup/backup_service.h"

#include <sqlite3.h>

#include <algorithm>
#include <iostream>

#include "backup/backup_copy.h"
#include "backup/backup_names.h"
#include "platform/paths.h"
#include "store/db.h"
#include "store/migrations.h"

namespace quillora {

namespace fs = std::filesystem;

namespace {

BackupTime nowMs() { return std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()); }

std::vector<BackupStamp> stampsIn(const fs::path& folder) {
  std::vector<BackupStamp> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const fs::path name = entry.path().filename();
    if (name.extension() != kBackupExtension || !entry.is_regular_file(ec)) continue;
    std::string id = name.stem().string();
    if (auto time = parseBackupId(id)) out.push_back({id, *time});
  }
  return out;
}

fs::file_time_type lastWrite(const fs::path& dbFile) {
  std::error_code ec;
  auto t = fs::last_write_time(dbFile, ec);
  if (ec) return fs::file_time_type::min();
  fs::path wal = dbFile;
  wal += "-wal";
  if (auto w = fs::last_write_time(wal, ec); !ec) t = std::max(t, w);
  return t;
}

}  // namespace

bool changedSinceLastBackup(const fs::path& dbFile, const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(dbFile, ec) || fs::file_size(dbFile, ec) == 0) return false;  // nothing written yet
  auto stamps = stampsIn(folder);
  if (stamps.empty()) return true;
  auto newest = std::max_element(stamps.begin(), stamps.end(),
                                 [](const BackupStamp& a, const BackupStamp& b) { return a.time < b.time; });
  // File times may lag the clock by a tick; a write just before the backup began counts as
  // a change, so the worst case is one backup too many, never one missing.
  auto began = fs::file_time_type::clock::from_sys(newest->time - std::chrono::seconds(2));
  return lastWrite(dbFile) > began;
}

// A connection of its own that only asks whether others have committed since it last looked
// (PRAGMA data_version changes exactly then).
class BackupService::ChangeWatch {
 public:
  explicit ChangeWatch(const std::string& path) : conn_(path) {}
  long long version() {
    auto st = conn_.prepare("PRAGMA data_version");
    st.step();
    return st.integer(0);
  }

 private:
  Connection conn_;
};

BackupService::BackupService(Database& live, fs::path folder)
    : live_(live), folder_(std::move(folder)), watch_(std::make_unique<ChangeWatch>(live.path())) {
  ensurePrivateDir(folder_);
  seenVersion_ = watch_->version();
}

BackupService::~BackupService() {
  {
    std::lock_guard<std::mutex> lock(stopMu_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  if (schedule_.joinable()) schedule_.join();
}

std::vector<BackupInfo> BackupService::listLocked() {
  auto stamps = stampsIn(folder_);
  std::sort(stamps.begin(), stamps.end(), [](const BackupStamp& a, const BackupStamp& b) { return a.id > b.id; });
  std::vector<BackupInfo> out;
  for (const auto& s : stamps) {
    fs::path file = folder_ / (s.id + kBackupExtension);
    std::error_code ec;
    BackupInfo info{s.id, s.time, fs::file_size(file, ec), std::nullopt};
    auto cached = articleCounts_.find(s.id);
    if (cached == articleCounts_.end()) cached = articleCounts_.emplace(s.id, countArticles(file)).first;
    info.articles = cached->second;
    out.push_back(info);
  }
  return out;
}

std::vector<BackupInfo> BackupService::list() {
  std::lock_guard<std::mutex> lock(mu_);
  return listLocked();
}

BackupInfo BackupService::createLocked() {
  seenVersion_ = watch_->version();
  BackupTime time = nowMs();
  // Two backups within one millisecond get successive ids rather than one overwriting the other.
  while (fs::exists(folder_ / (backupIdFor(time) + kBackupExtension))) time += std::chrono::milliseconds(1);
  std::string id = backupIdFor(time);
  fs::path file = folder_ / (id + kBackupExtension);
  copyLiveDatabase(live_, file);
  std::error_code ec;
  return {id, time, fs::file_size(file, ec), articleCounts_[id] = countArticles(file)};
}

void BackupService::rotateLocked() {
  for (const auto& id : backupsToRemove(stampsIn(folder_), nowMs())) {
    std::error_code ec;
    if (!fs::remove(folder_ / (id + kBackupExtension), ec) && ec)
      std::cerr << "[quillora-server] cannot remove old backup " << id << ": " << ec.message() << "\n";
    articleCounts_.erase(id);
  }
}

BackupInfo BackupService::create() {
  std::lock_guard<std::mutex> lock(mu_);
  BackupInfo made = createLocked();
  rotateLocked();
  return made;
}

void BackupService::restore(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu_);
  // The id is looked up among the files listed, never joined onto a path as given.
  auto all = listLocked();
  auto it = std::find_if(all.begin(), all.end(), [&](const BackupInfo& b) { return b.id == id; });
  if (it == all.end()) throw BackupError(BackupError::Kind::NotFound, "no backup " + id);
  fs::path file = folder_ / (it->id + kBackupExtension);
  checkBackupFile(file);
  // From the safety copy to the end of the migration no other write may commit: it would be
  // in neither the safety copy nor the restored data, after its writer was told it was saved.
  Database::WritesClosed closed = live_.closeWrites();
  BackupInfo safety;
  try {
    safety = createLocked();
  } catch (const BackupError& e) {
    throw BackupError(BackupError::Kind::SafetyCopyFailed, e.what());
  } catch (const DbError& e) {
    throw BackupError(BackupError::Kind::SafetyCopyFailed, e.what());
  }
  copyIntoLiveDatabase(file, live_);
  // A backup from before a schema change is brought up to date like any older data file.
  try {
    migrate(live_);
  } catch (const std::exception& e) {
    throw BackupError(BackupError::Kind::MigrateFailed, e.what(), safety.id);
  }
  // Rotating only now keeps the chosen file from being removed by the backup just made.
  rotateLocked();
}

bool BackupService::createIfChanged(const char* why) { return createLoggedWhen(why, true); }

bool BackupService::createLogged(const char* why) { return createLoggedWhen(why, false); }

bool BackupService::createLoggedWhen(const char* why, bool onlyAfterAChange) {
  std::lock_guard<std::mutex> lock(mu_);
  try {
    if (onlyAfterAChange && watch_->version() == seenVersion_) return false;
    createLocked();
    rotateLocked();
    return true;
  } catch (const std::exception& e) {
    std::cerr << "[quillora-server] " << why << " backup failed, writing carries on: " << e.what() << "\n";
    return false;
  }
}

void BackupService::startSchedule(std::chrono::milliseconds interval, const char* firstNow) {
  schedule_ = std::thread([this, interval, firstNow] {
    if (firstNow) createLogged(firstNow);
    std::unique_lock<std::mutex> lock(stopMu_);
    while (!stopCv_.wait_for(lock, interval, [this] { return stopping_; })) {
      lock.unlock();
      createIfChanged("scheduled");
      lock.lock();
    }
  });
}

}  // namespace quillora
