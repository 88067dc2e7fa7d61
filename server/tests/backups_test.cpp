#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <fstream>
#include <set>

#include "backup/backup_names.h"
#include "backup/backup_rotation.h"
#include "backup/backup_service.h"
#include "platform/durable_rename.h"
#include "store/db.h"
#include "store/migrations.h"
#include "app/service_app.h"
#include "support/test_service.h"

namespace quillora {
namespace {

using namespace std::chrono;
using test::json;
using test::TestService;

// A fixed "now" stands in for the clock: 2026-12-16 15:00 UTC.
const BackupTime kNow = sys_days{year{2026} / 12 / 16} + hours{15};

std::set<std::string> removed(const std::vector<BackupTime>& times, BackupTime now = kNow) {
  std::vector<BackupStamp> stamps;
  for (auto t : times) stamps.push_back({backupIdFor(t), t});
  auto out = backupsToRemove(stamps, now);
  return {out.begin(), out.end()};
}

std::vector<BackupTime> everyMinute(BackupTime newest, int count) {
  std::vector<BackupTime> out;
  for (int i = 0; i < count; ++i) out.push_back(newest - minutes{i});
  return out;
}

TEST(BackupRotation, KeepsTheTenNewestAndTheNewestOfEachOfSevenDays) {
  // Ten from this afternoon, then three on each of the nine days before.
  std::vector<BackupTime> times = everyMinute(kNow, 10);
  for (int d = 1; d <= 9; ++d)
    for (int h : {9, 12, 18}) times.push_back(sys_days{year{2026} / 12 / 16} - days{d} + hours{h});
  auto gone = removed(times);

  std::set<std::string> expected;
  for (int d = 1; d <= 9; ++d)
    for (int h : {9, 12, 18}) {
      bool dayKeeper = h == 18 && d <= 6;  // today and the six days before
      if (!dayKeeper) expected.insert(backupIdFor(sys_days{year{2026} / 12 / 16} - days{d} + hours{h}));
    }
  EXPECT_EQ(gone, expected);
}

TEST(BackupRotation, Cases) {
  struct Case {
    const char* name;
    std::vector<BackupTime> times;
    std::size_t removedCount;
  } cases[] = {
      {"none", {}, 0},
      {"ten old ones are all kept", everyMinute(kNow - days{40}, 10), 0},
      {"twelve today: the two oldest go", everyMinute(kNow, 12), 2},
      // The newest of today is among the ten, so no extra keeper for today.
      {"thirty today: twenty go", everyMinute(kNow, 30), 20},
      // Eleven on a day long ago: only the ten newest stay.
      {"eleven a month ago", everyMinute(kNow - days{30}, 11), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(removed(c.times).size(), c.removedCount) << c.name;
}

TEST(BackupRotation, DayKeepersMoveWithTheClock) {
  std::vector<BackupTime> times = everyMinute(kNow, 10);
  BackupTime sixDaysAgo = kNow - days{6};
  times.push_back(sixDaysAgo);
  EXPECT_TRUE(removed(times).empty());
  EXPECT_EQ(removed(times, kNow + days{1}), std::set<std::string>{backupIdFor(sixDaysAgo)});
}

TEST(BackupNames, IdsAreOnlyCanonicalTimes) {
  BackupTime t = kNow + milliseconds{123};
  EXPECT_EQ(backupIdFor(t), "20261216T150000123Z");
  EXPECT_EQ(parseBackupId("20261216T150000123Z"), t);
  EXPECT_EQ(isoTime(t), "2026-12-16T15:00:00.123Z");
  for (const char* bad : {"", "../quillora", "20261216T150000123Z/..", "..\\20261216T15000012Z", "20261332T150000123Z",
                          "20261216T250000123Z", "2026121XT150000123Z", "20261216T150000123z", "20261216T150000123Z.sqlite3"})
    EXPECT_FALSE(parseBackupId(bad).has_value()) << bad;
}

long long articles(TestService& svc) { return static_cast<long long>(svc.call("documents.list").data().size()); }

std::filesystem::path backupFile(TestService& svc, const std::string& id) {
  return svc.app().dataDir() / "backups" / (id + kBackupExtension);
}

TEST(Backups, RestoreBringsBackADeletedArticle) {
  TestService svc;
  auto t = svc.makeTree("留下的文章");
  auto made = svc.call("backups.create");
  ASSERT_TRUE(made.ok()) << made.raw;
  EXPECT_EQ(made.data()["articleCount"], 1);
  EXPECT_GT(made.data()["size"].get<long long>(), 0);
  std::string id = made.data()["id"];

  // Statements cached on every pooled connection must see the restored data, not stale pages.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(articles(svc), 1);
  ASSERT_TRUE(svc.call("documents.delete", {{"docId", t.docId}}).ok());
  ASSERT_EQ(articles(svc), 0);

  auto restored = svc.call("backups.restore", {{"id", id}});
  ASSERT_TRUE(restored.ok()) << restored.raw;
  auto list = svc.call("documents.list").data();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["title"], "留下的文章");
  auto paras = svc.call("paragraphs.list", {{"docId", t.docId}, {"chapterId", t.chapterId}});
  ASSERT_TRUE(paras.ok()) << paras.raw;
  EXPECT_EQ(paras.data().size(), 1u);
  // Nested reads take a second and third connection from the pool.
  svc.app().db().read([&](Connection&) {
    svc.app().db().read([&](Connection& c2) {
      auto st = c2.prepare("SELECT count(*) FROM documents");
      st.step();
      EXPECT_EQ(st.integer(0), 1);
    });
  });

  // The state before the restore was kept as a backup of its own, with no article in it.
  auto backups = svc.call("backups.list").data();
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0]["articleCount"], 0);
  EXPECT_EQ(backups[1]["id"], id);
  // Writing goes on as usual after a restore.
  EXPECT_TRUE(svc.call("documents.update", {{"docId", t.docId}, {"title", "改名"}}).ok());
}

long long rowsIn(Database& db, const std::string& sql) {
  return db.read([&](Connection& c) {
    auto st = c.prepare(sql);
    st.step();
    return st.integer(0);
  });
}

// While writes are closed another thread's write waits and lands after the holder is done;
// the holder's own writes pass; a write kept waiting too long fails as busy.
TEST(WriterGate, HoldsOtherWritersUntilReleased) {
  test::TempDir dir;
  Database db((dir.path() / "gate.db").string());
  db.write([](Connection& c) { c.exec("CREATE TABLE log(n INTEGER PRIMARY KEY, who TEXT)"); });
  std::atomic<bool> otherDone{false};
  std::thread other;
  {
    Database::WritesClosed closed = db.closeWrites();
    other = std::thread([&] {
      db.write([](Connection& c) { c.exec("INSERT INTO log(who) VALUES ('other')"); });
      otherDone = true;
    });
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_FALSE(otherDone);
    db.write([](Connection& c) { c.exec("INSERT INTO log(who) VALUES ('holder')"); });
    EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM log"), 1);
  }
  other.join();
  EXPECT_EQ(rowsIn(db, "SELECT count(*) FROM log WHERE n=2 AND who='other'"), 1) << "the held write came last";

  db.setWriteGateWait(milliseconds(50));
  Database::WritesClosed closed = db.closeWrites();
  std::thread late([&] {
    try {
      db.write([](Connection& c) { c.exec("INSERT INTO log(who) VALUES ('late')"); });
      ADD_FAILURE() << "a write went through a closed gate";
    } catch (const DbError& e) {
      EXPECT_EQ(classifyStorageError(e.code), StorageFault::Busy);
    }
  });
  late.join();
}

// Every save the service acknowledged during restores is either in the live data (it came
// after the restore) or in the safety copy that restore made (it came before): none falls in
// between.
TEST(Backups, RestoreLosesNoAcknowledgedSave) {
  TestService svc;
  auto t = svc.makeTree();
  std::string id = svc.call("backups.create").data()["id"];
  std::atomic<bool> stop{false};
  std::vector<std::string> acknowledged;
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      auto r = svc.call("paragraphDrafts.create", {{"docId", t.docId}, {"chapterId", t.chapterId},
                                                  {"paragraphId", t.paragraphId}, {"content", "第" + std::to_string(i) + "稿"}});
      if (r.ok()) acknowledged.push_back(r.data()["id"]);
    }
  });
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(milliseconds(60));
    auto r = svc.call("backups.restore", {{"id", id}});
    ASSERT_TRUE(r.ok()) << r.raw;
  }
  std::this_thread::sleep_for(milliseconds(60));
  stop = true;
  writer.join();
  ASSERT_FALSE(acknowledged.empty());

  std::set<std::string> kept;
  auto collect = [&](sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id FROM paragraph_versions", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) kept.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  };
  svc.app().db().read([&](Connection& c) { collect(c.raw()); });
  const json backups = svc.call("backups.list").data();
  ASSERT_EQ(backups.size(), 5u);
  for (const auto& b : backups) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(backupFile(svc, b["id"]).string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    collect(db);
    sqlite3_close(db);
  }
  for (const auto& v : acknowledged) EXPECT_TRUE(kept.count(v)) << "acknowledged version " << v << " is nowhere";
}

// A backup whose data cannot be brought up to date has already replaced the live data when
// that shows; the message says so and names the copy of the data from before.
TEST(Backups, AFailedMigrationAfterARestoreSaysSoAndNamesTheSafetyCopy) {
  TestService svc;
  svc.makeTree("恢复前的文章");
  std::string id = svc.call("backups.create").data()["id"];
  {
    // An older schema number over a table that the next migration creates: it cannot run.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(backupFile(svc, id).string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(schemaVersion() - 1)).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  for (const char* lang : {"zh", "en"}) {
    SCOPED_TRACE(lang);
    auto r = svc.call("backups.restore", {{"id", id}}, {{"X-Language", lang}});
    EXPECT_FALSE(r.ok()) << r.raw;
    EXPECT_EQ(r.body.value("errCode", ""), "BACKUP_MIGRATE_FAILED") << r.raw;
    auto list = svc.call("backups.list").data();
    ASSERT_GE(list.size(), 2u);
    std::string safety = list[0]["id"];
    EXPECT_NE(safety, id);
    EXPECT_NE(r.error().find(safety), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(std::string(lang) == "en" ? "was replaced by this backup" : "已被该备份的数据替换"), std::string::npos) << r.error();
  }
}

TEST(DurableRename, ReplacesTheTargetWholeAndRefusesAMissingSource) {
  test::TempDir dir;
  auto from = dir.path() / "new.partial", to = dir.path() / "file";
  std::ofstream(to) << "old";
  std::ofstream(from) << "new text";
  durableRename(from, to);
  EXPECT_FALSE(std::filesystem::exists(from));
  std::ifstream in(to);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "new text");
  EXPECT_THROW(durableRename(dir.path() / "missing", to), std::filesystem::filesystem_error);
  EXPECT_TRUE(std::filesystem::exists(to)) << "a failed rename leaves the old file";
}

TEST(Backups, DamagedBackupIsRefusedAndLiveDataUntouched) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> spoil;
  } cases[] = {
      {"not a database", [](const std::filesystem::path& f) { std::ofstream(f, std::ios::trunc) << "hello"; }},
      {"pages overwritten",
       [](const std::filesystem::path& f) {
         auto size = std::filesystem::file_size(f);
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekp(static_cast<std::streamoff>(size / 2));
         std::string junk(static_cast<std::size_t>(size / 2), '\xA5');
         io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       }},
      {"cut short",
       [](const std::filesystem::path& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 3); }},
  };
  for (const auto& c : cases) {
    TestService svc;
    auto t = svc.makeTree("原文");
    for (int i = 0; i < 30; ++i)  // enough pages for a cut to land inside the data
      ASSERT_TRUE(svc.call("paragraphDrafts.create", {{"docId", t.docId}, {"chapterId", t.chapterId},
                                                      {"paragraphId", t.paragraphId}, {"content", std::string(2000, 'x')}})
                      .ok());
    std::string id = svc.call("backups.create").data()["id"];
    c.spoil(backupFile(svc, id));
    svc.makeTree("备份之后写的");

    auto r = svc.call("backups.restore", {{"id", id}}, {{"X-Language", "en"}});
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.body.value("errCode", ""), "BACKUP_DAMAGED") << c.name << r.raw;
    EXPECT_NE(r.error().find("damaged"), std::string::npos) << c.name << r.raw;
    EXPECT_EQ(articles(svc), 2) << c.name;
    // Refused before anything was done: no safety copy was needed.
    EXPECT_EQ(svc.call("backups.list").data().size(), 1u) << c.name;
  }
}

TEST(Backups, OnlyListedIdsAreRestored) {
  TestService svc;
  svc.makeTree();
  // A database file beside the data folder that a crafted id might try to reach.
  for (const char* id : {"../quillora", "..", "20261216T150000123Z", "../backups/x", "/etc/passwd"}) {
    auto r = svc.call("backups.restore", {{"id", id}});
    EXPECT_FALSE(r.ok()) << id;
    EXPECT_EQ(r.body.value("errCode", ""), "NOT_FOUND") << id << r.raw;
  }
  EXPECT_EQ(svc.call("backups.restore", json::object()).body.value("errCode", ""), "BAD_PARAM");
  EXPECT_EQ(articles(svc), 1);
}

TEST(Backups, ScheduledBackupOnlyWhenSomethingChanged) {
  TestService svc;
  auto& backups = svc.app().backups();
  // Creating the schema at start was a change of its own.
  EXPECT_TRUE(backups.createIfChanged("test"));
  EXPECT_FALSE(backups.createIfChanged("test"));
  svc.makeTree();
  EXPECT_TRUE(backups.createIfChanged("test"));
  EXPECT_FALSE(backups.createIfChanged("test"));
  EXPECT_EQ(backups.list().size(), 2u);
}

TEST(Backups, StartUpBackupOnlyAfterAChange) {
  test::TempDir dir;
  auto db = dir.path() / "quillora.db";
  auto folder = dir.path() / "backups";
  EXPECT_FALSE(changedSinceLastBackup(db, folder)) << "no data file yet";
  {
    Database live(db.string());
    live.write([](Connection& c) { c.exec("CREATE TABLE documents(id TEXT)"); });
    EXPECT_TRUE(changedSinceLastBackup(db, folder)) << "data but no backup";
  }
  // A backup begun well after the last write covers it.
  std::filesystem::create_directories(folder);
  auto later = floor<milliseconds>(system_clock::now()) + seconds{5};
  std::ofstream(folder / (backupIdFor(later) + kBackupExtension)) << "x";
  EXPECT_FALSE(changedSinceLastBackup(db, folder));
}

}  // namespace
}  // namespace quillora

namespace quillora {
namespace {

std::size_t backupCount(const std::filesystem::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator(); ++it)
    n += it->path().extension() == kBackupExtension;
  return n;
}

// Data written since the last backup gets one at start: first when the schema is about to
// move (so a failed migration can be undone from it), beside the first requests otherwise.
TEST(Backups, StartUpBackupComesBeforeAMigrationAndOtherwiseBesideTheFirstRequests) {
  for (bool older : {true, false}) {
    SCOPED_TRACE(older ? "the file has an older schema" : "the file is up to date");
    test::TempDir dir;
    const auto data = dir.path() / "data";
    std::filesystem::create_directories(data);
    {
      Database live((data / "quillora.db").string());
      if (older) {
        live.write([](Connection& c) { c.exec("CREATE TABLE left_by_an_old_version(x)"); });
      } else {
        migrate(live);
      }
    }
    AppOptions o;
    o.port = 0;
    o.configDir = dir.path() / "config";
    o.dataDir = data;
    ServiceApp app(o);
    if (older) {
      EXPECT_EQ(fileSchemaVersion(app.db()), schemaVersion());
      EXPECT_EQ(backupCount(data / "backups"), 1u) << "made before the migration ran";
    }
    for (int i = 0; i < 250 && backupCount(data / "backups") == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(backupCount(data / "backups"), 1u);
  }
}

}  // namespace
}  // namespace quillora
