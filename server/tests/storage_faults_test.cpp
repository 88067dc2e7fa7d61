/*
 * Checks how storage failures reach the user. A table fixes which fault class each SQLite result
 * code falls into, extended codes included. A second test fills the database by capping its page
 * count at the current size, so every write that needs a new page fails as SQLite's disk-full
 * case. Saves and a multi-chapter import are then refused with DISK_FULL, the earlier data and the
 * file's integrity stay as they were, and the same requests succeed once the cap is raised.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/db.h"
#include "support/test_service.h"

namespace quillora::test {
namespace {

// Extended codes follow their group, so READONLY_DBMOVED counts as ReadOnly and BUSY_SNAPSHOT as
// Busy; CANTOPEN is also ReadOnly, and an I/O write error falls to Other.
TEST(StorageFaults, SqliteCodesMapToWhatTheUserCanDo) {
  const std::pair<int, StorageFault> cases[] = {
      {SQLITE_FULL, StorageFault::DiskFull},
      {SQLITE_READONLY, StorageFault::ReadOnly},
      {SQLITE_READONLY_DBMOVED, StorageFault::ReadOnly},
      {SQLITE_CANTOPEN, StorageFault::ReadOnly},
      {SQLITE_BUSY, StorageFault::Busy},
      {SQLITE_BUSY_SNAPSHOT, StorageFault::Busy},
      {SQLITE_LOCKED, StorageFault::Busy},
      {SQLITE_CORRUPT, StorageFault::Corrupt},
      {SQLITE_NOTADB, StorageFault::Corrupt},
      {SQLITE_IOERR_WRITE, StorageFault::Other},
  };
  for (auto [code, fault] : cases) EXPECT_EQ(classifyStorageError(code), fault) << code;
}

std::string integrity(Database& db) {
  return db.read([](Connection& c) {
    Stmt s = c.prepare("PRAGMA integrity_check");
    return s.step() ? s.text(0) : std::string("no answer");
  });
}

// The data file cannot grow (SQLite's page limit stands in for a full disk): saves are
// refused with a message in the user's language, nothing of them stays, what was saved
// before is intact, and once there is room again the same save goes through.
TEST(StorageFaults, AFullDiskRefusesSavesCleanlyAndRecovers) {
  TestService svc;
  auto t = svc.makeTree();
  json para = {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}};
  json first = para;
  first["content"] = "第一版：夜色里，她推开了门。";
  auto saved = svc.call("paragraphDrafts.create", first);
  ASSERT_TRUE(saved.ok()) << saved.raw;
  auto docsBefore = svc.call("documents.list").data();
  auto chaptersBefore = svc.call("chapters.list", {{"docId", t.docId}}).data();

  Database& db = svc.app().db();
  long long pages = db.read([](Connection& c) {
    Stmt s = c.prepare("PRAGMA page_count");
    s.step();
    return s.integer(0);
  });
  // Setting the cap to the current page count leaves no room to grow, so any write needing another
  // page fails.
  db.configureConnections("PRAGMA max_page_count=" + std::to_string(pages));

  json big = para;
  // Ninety thousand characters cannot fit in pages the file already has.
  big["content"] = std::string(90000, 'x');
  auto refused = svc.call("paragraphDrafts.create", big);
  // The fault is answered with 503 and its own code, and the message follows the X-Language
  // header.
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body.value("errCode", ""), "DISK_FULL") << refused.raw;
  EXPECT_NE(refused.error().find("磁盘空间不足"), std::string::npos) << refused.raw;
  auto refusedEn = svc.call("paragraphDrafts.create", big, {{"X-Language", "en"}});
  EXPECT_NE(refusedEn.error().find("The disk is full"), std::string::npos) << refusedEn.raw;

  // An import writes an article, chapters and paragraphs in one go: none of it may stay.
  std::string text;
  // Forty chapters of about two thousand characters each, so the import must fail part-way through
  // its writes.
  for (int i = 1; i <= 40; ++i) text += "第" + std::to_string(i) + "章 夜\n" + std::string(2000, 'y') + "\n";
  auto import = svc.call("documents.importText", {{"title", "导入"}, {"content", text}, {"templateId", "novel"}});
  EXPECT_EQ(import.body.value("errCode", ""), "DISK_FULL") << import.raw;

  // Lists compared whole, before and after, show the failed import left no article, chapter or
  // paragraph behind.
  EXPECT_EQ(svc.call("documents.list").data(), docsBefore);
  EXPECT_EQ(svc.call("chapters.list", {{"docId", t.docId}}).data(), chaptersBefore);
  auto versions = svc.call("paragraphDrafts.list", para);
  ASSERT_TRUE(versions.ok()) << versions.raw;
  ASSERT_EQ(versions.data().size(), 1u);
  EXPECT_EQ(versions.data()[0]["content"], first["content"]);
  EXPECT_EQ(integrity(db), "ok");

  // Raising the cap far above the current size frees the file again, and the identical requests
  // now go through.
  db.configureConnections("PRAGMA max_page_count=1073741823");
  auto again = svc.call("paragraphDrafts.create", big);
  EXPECT_TRUE(again.ok()) << again.raw;
  EXPECT_TRUE(svc.call("documents.importText", {{"title", "导入"}, {"content", text}, {"templateId", "novel"}}).ok());
  EXPECT_EQ(svc.call("paragraphDrafts.list", para).data().size(), 2u);
  EXPECT_EQ(integrity(db), "ok");
}

}  // namespace
}  // namespace quillora::test
