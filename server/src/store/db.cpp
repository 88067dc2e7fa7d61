/*
 * Wraps SQLite: a Connection caches its prepared statements, a Stmt borrows one and hands it back
 * when destroyed, and Database pools connections. A Lease takes a connection from the pool and, on
 * return, raises the generation counter if a commit happened. WriteTicket and closeWrites form a
 * gate that lets one thread hold off all other writers. A Snapshot reads inside its own
 * transaction on a connection outside the pool.
 */
#include "store/db.h"

#include "store/sql_functions.h"

namespace quillora {

namespace {
[[noreturn]] void fail(sqlite3* db, int rc, std::string_view what) {
  throw DbError(rc, std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}
}  // namespace

StorageFault classifyStorageError(int code) {
  // Extended result codes carry the primary code in their low byte, so masking sorts them into the
  // same groups.
  switch (code & 0xff) {
    case SQLITE_FULL:
      return StorageFault::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
      return StorageFault::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StorageFault::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return StorageFault::Corrupt;
    default:
      return StorageFault::Other;
  }
}

Stmt::Stmt(Connection& owner, std::string sql, sqlite3_stmt* stmt)
    : db_(owner.raw()), stmt_(stmt), owner_(&owner), sql_(std::move(sql)) {}

// Reset and cleared before return, so the next borrower starts fresh and old bound text is not
// kept.
Stmt::~Stmt() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  owner_->giveBack(std::move(sql_), stmt_);
}

Stmt& Stmt::bind(int idx, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call.
  int rc = sqlite3_bind_text(stmt_, idx, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

Stmt& Stmt::bind(int idx, long long v) {
  int rc = sqlite3_bind_int64(stmt_, idx, v);
  if (rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

Stmt& Stmt::bindNull(int idx) {
  int rc = sqlite3_bind_null(stmt_, idx);
  if (rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

bool Stmt::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, rc, "step");
}

void Stmt::run() {
  while (step()) {
  }
}

void Stmt::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Stmt::text(int col) const {
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  // A NULL column and empty text both give an empty string; isNull tells them apart.
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

long long Stmt::integer(int col) const { return sqlite3_column_int64(stmt_, col); }

bool Stmt::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

Connection::Connection(const std::string& path) {
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(rc, "open " + path + ": " + msg);
  }
  // A locked database is retried for up to 10 seconds before a call reports SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 10000);
  // Only noted here; the count moves when the connection is given back, once the change is
  // visible (the hook runs before the commit ends). Read-only transactions do not call it.
  sqlite3_commit_hook(
      db_,
      [](void* self) {
        // Returning 0 lets the commit go ahead.
        static_cast<Connection*>(self)->committed_ = true;
        return 0;
      },
      this);
  try {
    registerSqlFunctions(db_);
  } catch (...) {
    // A failed registration closes the handle, so the throw leaves nothing open.
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
  // synchronous=FULL: a version the client was told is saved must survive a power cut.
  exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"
       "PRAGMA cache_size=-1024; PRAGMA temp_store=MEMORY;");
}

Connection::~Connection() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

Stmt Connection::prepare(std::string_view sql) {
  std::string key(sql);
  // A cached statement leaves the cache while lent out, so two live Stmts of the same text never
  // share one handle.
  if (auto it = cache_.find(key); it != cache_.end()) {
    sqlite3_stmt* st = it->second;
    cache_.erase(it);
    return Stmt(*this, std::move(key), st);
  }
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v3(db_, key.data(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc, "prepare");
  return Stmt(*this, std::move(key), st);
}

void Connection::giveBack(std::string sql, sqlite3_stmt* stmt) {
  auto [it, inserted] = cache_.try_emplace(std::move(sql), stmt);
  // When a copy of the same SQL was returned first, this one is finalized rather than kept.
  if (!inserted) sqlite3_finalize(stmt);
}

void Connection::exec(std::string_view sql) {
  std::string s(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw DbError(rc, msg);
  }
}

Database::Database(std::string path, std::size_t poolSize)
    : path_(std::move(path)), poolSize_(poolSize) {
  // Open one connection at once so a bad path fails at start, not on the first request.
  release(std::make_unique<Connection>(path_));
  opened_ = 1;
}

// Prefers an idle connection, then opens a new one while fewer than poolSize_ exist, else waits
// for a release.
std::unique_ptr<Connection> Database::acquire() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
    if (opened_ < poolSize_) {
      ++opened_;
      // Opening runs without the lock; the slot is counted first so other threads cannot overshoot
      // poolSize_, and it is given back if the open throws.
      lock.unlock();
      try {
        return openConnection();
      } catch (...) {
        std::lock_guard<std::mutex> relock(mu_);
        --opened_;
        throw;
      }
    }
    cv_.wait(lock);
  }
}

std::unique_ptr<Connection> Database::openConnection() {
  std::vector<std::string> setup;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Copied under the lock so the statements run on the new connection without holding it.
    setup = setup_;
  }
  auto c = std::make_unique<Connection>(path_);
  for (const auto& sql : setup) c->exec(sql);
  return c;
}

void Database::release(std::unique_ptr<Connection> c) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A connection still inside a transaction (its ROLLBACK failed too, say on a full disk)
    // would make every later write on it fail; it is closed, which rolls back, and a fresh
    // one is opened when needed.
    if (sqlite3_get_autocommit(c->raw())) {
      idle_.push_back(std::move(c));
    } else {
      --opened_;
      c.reset();
    }
  }
  cv_.notify_one();
}

void Database::configureConnections(std::string sql) {
  std::lock_guard<std::mutex> lock(mu_);
  // Idle connections get the statement now, and connections opened later get it from setup_.
  for (auto& c : idle_) c->exec(sql);
  setup_.push_back(std::move(sql));
}

Database::WriteTicket::WriteTicket(Database& d) : db(d), counted(false) {
  std::unique_lock<std::mutex> lock(d.gateMu_);
  // The thread that closed writes passes through uncounted, so it can write while it holds writes
  // closed.
  if (d.writesClosed_ && d.closer_ == std::this_thread::get_id()) return;
  // Others wait at most gateWait_ for the gate to open, then fail with SQLITE_BUSY.
  if (!d.gateCv_.wait_for(lock, d.gateWait_, [&] { return !d.writesClosed_; }))
    throw DbError(SQLITE_BUSY, "writes held back while a backup is restored");
  ++d.writersIn_;
  counted = true;
}

Database::WriteTicket::~WriteTicket() {
  if (!counted) return;
  {
    std::lock_guard<std::mutex> lock(db.gateMu_);
    --db.writersIn_;
  }
  db.gateCv_.notify_all();
}

Database::WritesClosed Database::closeWrites() {
  std::unique_lock<std::mutex> lock(gateMu_);
  // Waits for an earlier closer to reopen, shuts the gate so no new writer enters, then waits for
  // writers already in to leave.
  gateCv_.wait(lock, [&] { return !writesClosed_; });
  writesClosed_ = true;
  closer_ = std::this_thread::get_id();
  gateCv_.wait(lock, [&] { return writersIn_ == 0; });
  return WritesClosed(*this);
}

Database::WritesClosed::~WritesClosed() {
  if (!db_) return;
  {
    std::lock_guard<std::mutex> lock(db_->gateMu_);
    db_->writesClosed_ = false;
    db_->closer_ = {};
  }
  db_->gateCv_.notify_all();
}

// A fresh connection outside the pool, so the long transaction holds no pooled slot.
Database::Snapshot::Snapshot(Database& db) : conn_(db.openConnection()) { conn_->exec("BEGIN"); }

// Only read, so ending it cannot lose anything; closing the connection ends the transaction
// in any case.
Database::Snapshot::~Snapshot() { sqlite3_exec(conn_->raw(), "ROLLBACK", nullptr, nullptr, nullptr); }

Database::Lease::Lease(Database& d) : db(d), conn(d.acquire()) {}
Database::Lease::~Lease() {
  // The generation rises only when a commit was noted on this connection during the lease.
  if (conn->takeCommitted()) db.generation_.fetch_add(1, std::memory_order_acq_rel);
  db.release(std::move(conn));
}

}  // namespace quillora
