#pragma once
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillora {

// A storage failure (disk full, corrupt file, locked too long). Carries SQLite's own message
// for the log; the action layer turns it into a message the user can act on.
struct DbError : std::runtime_error {
  int code;
  DbError(int c, const std::string& what) : std::runtime_error(what), code(c) {}
};

// What a storage failure means for the user, from SQLite's (primary or extended) code.
enum class StorageFault { DiskFull, ReadOnly, Busy, Corrupt, Other };
StorageFault classifyStorageError(int code);

class Connection;

// A compiled statement borrowed from its connection's cache (Connection::prepare); it goes
// back, reset, when destroyed.
class Stmt {
 public:
  Stmt(Connection& owner, std::string sql, sqlite3_stmt* stmt);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int idx, std::string_view v);
  Stmt& bind(int idx, long long v);
  Stmt& bind(int idx, int v) { return bind(idx, static_cast<long long>(v)); }
  Stmt& bindNull(int idx);

  // Advances to the next row; false when done.
  bool step();
  // Runs a statement that returns no rows.
  void run();
  void reset();

  std::string text(int col) const;
  long long integer(int col) const;
  bool isNull(int col) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  Connection* owner_;
  std::string sql_;
};

// One open SQLite connection with the settings every connection of ours needs.
class Connection {
 public:
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* raw() const { return db_; }
  void exec(std::string_view sql);
  // Compiling SQL costs more than running these small queries, so each connection keeps
  // its compiled statements. A statement in use is checked out, so nested use of the same
  // text simply compiles a second one.
  Stmt prepare(std::string_view sql);
  int changes() const { return sqlite3_changes(db_); }
  // Whether a change was committed on this connection since the last call.
  bool takeCommitted() { return std::exchange(committed_, false); }
  // For a change made without a transaction (a restore copies pages in directly).
  void markChanged() { committed_ = true; }

 private:
  friend class Stmt;
  void giveBack(std::string sql, sqlite3_stmt* stmt);

  sqlite3* db_ = nullptr;
  bool committed_ = false;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// A small pool of connections to one database file. Reads run on any connection at once
// (WAL); a change runs in one IMMEDIATE transaction so concurrent writers queue on SQLite's
// lock instead of failing half-way.
class Database {
 public:
  explicit Database(std::string path, std::size_t poolSize = 4);

  const std::string& path() const { return path_; }

  // Counts the changes made to the data: it moves on once a committed change is visible
  // to every later read (and before its writer hears of it). Something computed from reads
  // that began while it stood at one value is still true while it stays there.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

  // Runs `sql` on every idle connection now and on each one opened later. Per-connection
  // settings only (tests use it to make the file "full" with max_page_count); the caller
  // makes sure no request is running.
  void configureConnections(std::string sql);

  template <class F>
  auto read(F&& fn) {
    Lease lease(*this);
    return fn(*lease.conn);
  }

  // A read that must see one state of the data across several queries (a deferred
  // transaction: a writer committing meanwhile is not seen half-way).
  template <class F>
  auto readSnapshot(F&& fn) {
    Lease lease(*this);
    Connection& c = *lease.conn;
    c.exec("BEGIN");
    try {
      auto result = fn(c);
      c.exec("COMMIT");
      return result;
    } catch (...) {
      sqlite3_exec(c.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // A read snapshot that outlives one call: a reply written out piece by piece reads every
  // piece from the same state of the data, however slowly its client reads. It has a
  // connection of its own, outside the pool, so slow readers never starve the actions.
  class Snapshot;

  // Holds every other thread's writes back until the returned object goes away, once the
  // writes already running have committed. A backup restore holds it from its safety copy to
  // the end of its migration, so no save can commit in between and vanish; the holder's own
  // writes pass. A write kept waiting too long fails as "busy", never as a success.
  class WritesClosed {
   public:
    explicit WritesClosed(Database& db) : db_(&db) {}
    WritesClosed(WritesClosed&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
    WritesClosed(const WritesClosed&) = delete;
    WritesClosed& operator=(const WritesClosed&) = delete;
    WritesClosed& operator=(WritesClosed&&) = delete;
    ~WritesClosed();

   private:
    Database* db_;
  };
  WritesClosed closeWrites();
  // How long a write waits for a restore to finish before it gives up.
  void setWriteGateWait(std::chrono::milliseconds wait) { gateWait_ = wait; }

  template <class F>
  auto write(F&& fn) {
    WriteTicket ticket(*this);
    Lease lease(*this);
    Connection& c = *lease.conn;
    c.exec("BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<decltype(fn(c))>) {
        fn(c);
        c.exec("COMMIT");
      } else {
        auto result = fn(c);
        c.exec("COMMIT");
        return result;
      }
    } catch (...) {
      sqlite3_exec(c.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

 private:
  struct Lease {
    explicit Lease(Database& db);
    ~Lease();
    Database& db;
    std::unique_ptr<Connection> conn;
  };
  struct WriteTicket {
    explicit WriteTicket(Database& db);
    ~WriteTicket();
    WriteTicket(const WriteTicket&) = delete;
    WriteTicket& operator=(const WriteTicket&) = delete;
    Database& db;
    bool counted;
  };
  std::unique_ptr<Connection> acquire();
  // A new connection with every per-connection setting, not counted in the pool.
  std::unique_ptr<Connection> openConnection();
  void release(std::unique_ptr<Connection> c);

  std::string path_;
  std::size_t poolSize_;
  std::size_t opened_ = 0;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::vector<std::string> setup_;
  std::mutex mu_;
  std::condition_variable cv_;

  std::mutex gateMu_;
  std::condition_variable gateCv_;
  int writersIn_ = 0;
  bool writesClosed_ = false;
  std::thread::id closer_;
  std::chrono::milliseconds gateWait_{std::chrono::minutes(2)};
  std::atomic<std::uint64_t> generation_{0};
};

// A read snapshot that outlives one call (declared in Database).
class Database::Snapshot {
 public:
  explicit Snapshot(Database& db);
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  Connection& conn() { return *conn_; }

 private:
  std::unique_ptr<Connection> conn_;
};

}  // namespace quillora
