#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillora {

class Database;

// Why a backup could not be made, checked or restored; `detail` carries SQLite's own words for
// the log.
struct BackupError : std::runtime_error {
  // MigrateFailed: the live data was replaced by the backup's, which then could not be
  // brought up to date; `safetyCopyId` names the copy of the data from before the restore.
  enum class Kind { NotFound, Damaged, NotOurs, TooNew, SafetyCopyFailed, CopyFailed, MigrateFailed };
  Kind kind;
  std::string safetyCopyId;
  BackupError(Kind k, const std::string& detail, std::string safetyId = {})
      : std::runtime_error(detail), kind(k), safetyCopyId(std::move(safetyId)) {}
};

// A consistent copy of the live database, made with SQLite's online backup API while others
// keep writing. The copy is written under a temporary name and renamed when complete, so a
// crash never leaves a half file that looks like a backup.
void copyLiveDatabase(Database& live, const std::filesystem::path& target);

// Refuses a file that is not a sound database of ours: integrity_check must answer "ok", the
// articles table must be there and the schema must not be newer than this program's.
void checkBackupFile(const std::filesystem::path& file);

// Replaces the whole content of the live database with the file's, in one write transaction
// on a connection of the pool. The other connections see the new content on their next
// statement (SQLite bumps the schema cookie), so nothing needs to be reopened.
void copyIntoLiveDatabase(const std::filesystem::path& file, Database& live);

// Number of articles in a backup file; none when it cannot be read.
std::optional<long long> countArticles(const std::filesystem::path& file);

}  // namespace quillora
