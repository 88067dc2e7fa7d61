#include "backup/backup_copy.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "platform/durable_rename.h"
#include "store/db.h"
#include "store/migrations.h"

namespace quillora {

namespace {

// SQLite takes UTF-8 names; path::string() on Windows would give the ANSI code page and lose
// every character outside it (a Chinese user name in the data folder's path).
std::string utf8Name(const std::filesystem::path& path) {
  std::u8string u = path.u8string();
  return std::string(u.begin(), u.end());
}

// A plain connection to a file outside the pool: none of the pool's settings (WAL above all)
// may touch a backup file.
class RawFile {
 public:
  RawFile(const std::filesystem::path& path, int flags) {
    int rc = sqlite3_open_v2(utf8Name(path).c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw BackupError(BackupError::Kind::CopyFailed, "open " + utf8Name(path) + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 10000);
  }
  ~RawFile() { sqlite3_close_v2(db_); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// The first column of each row of a query, as text. SQLite's error comes back as a DbError.
std::vector<std::string> column(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) throw DbError(rc, sqlite3_errmsg(db));
  std::vector<std::string> rows;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    rows.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
  }
  std::string err = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) throw DbError(rc, err);
  return rows;
}

// Copies every page of `from` into `to`; waits while another connection holds the lock.
void runBackup(sqlite3* to, sqlite3* from) {
  sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
  if (!b) throw BackupError(BackupError::Kind::CopyFailed, sqlite3_errmsg(to));
  int rc;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    throw BackupError(BackupError::Kind::CopyFailed, std::string("backup: ") + sqlite3_errstr(rc) + ": " + sqlite3_errmsg(to));
  }
}

}  // namespace

void copyLiveDatabase(Database& live, const std::filesystem::path& target) {
  auto partial = target;
  partial += ".partial";
  std::error_code ec;
  std::filesystem::remove(partial, ec);
  try {
    {
      RawFile out(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      live.read([&](Connection& c) { runBackup(out.get(), c.raw()); });
    }
    // A backup that is listed must survive a power cut whole: a half-synced file under its
    // final name would be offered for a restore.
    durableRename(partial, target);
  } catch (const std::filesystem::filesystem_error& e) {
    std::filesystem::remove(partial, ec);
    throw BackupError(BackupError::Kind::CopyFailed, e.what());
  } catch (...) {
    std::filesystem::remove(partial, ec);
    throw;
  }
}

void checkBackupFile(const std::filesystem::path& file) {
  if (!std::filesystem::is_regular_file(file)) throw BackupError(BackupError::Kind::NotFound, utf8Name(file));
  try {
    RawFile in(file, SQLITE_OPEN_READONLY);
    auto result = column(in.get(), "PRAGMA integrity_check");
    if (result.size() != 1 || result[0] != "ok")
      throw BackupError(BackupError::Kind::Damaged, result.empty() ? "integrity_check gave nothing" : result[0]);
    if (column(in.get(), "SELECT name FROM sqlite_master WHERE type='table' AND name='documents'").empty())
      throw BackupError(BackupError::Kind::NotOurs, "no documents table");
    if (std::stoi(column(in.get(), "PRAGMA user_version").at(0)) > schemaVersion())
      throw BackupError(BackupError::Kind::TooNew, "schema newer than this program");
  } catch (const DbError& e) {
    // "file is not a database", a torn header and the like.
    throw BackupError(BackupError::Kind::Damaged, e.what());
  } catch (const BackupError& e) {
    if (e.kind == BackupError::Kind::CopyFailed) throw BackupError(BackupError::Kind::Damaged, e.what());
    throw;
  }
}

void copyIntoLiveDatabase(const std::filesystem::path& file, Database& live) {
  RawFile in(file, SQLITE_OPEN_READONLY);
  live.read([&](Connection& c) {
    // Also when the copy fails half-way: what was read before cannot be trusted now.
    c.markChanged();
    runBackup(c.raw(), in.get());
  });
}

std::optional<long long> countArticles(const std::filesystem::path& file) {
  try {
    RawFile in(file, SQLITE_OPEN_READONLY);
    return std::stoll(column(in.get(), "SELECT count(*) FROM documents").at(0));
  } catch (const std::exception&) {
    // A damaged file stays in the list with its count unknown; restoring it is refused then.
    return std::nullopt;
  }
}

}  // namespace quillora
