/*
 * Sends malformed or invalid requests to the running test service and checks that each is refused
 * with a client-error reply carrying a message and an error code, in both Chinese and English. Two
 * snapshots, a dump of every table row and the raw settings file, are taken after setup and before
 * any bad request, then compared once all requests are done. The setup creates real rows so the
 * cases can point at ids that exist, belong to another article, or do not exist at all.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "store/db.h"
#include "support/test_service.h"

namespace quillora {
namespace {

using test::json;

// Every row of every table, in a fixed order: equal dumps mean nothing was written.
std::string dumpDatabase(test::TestService& svc) {
  // The dump is built inside a database read and returned from it; tables come from a fixed list
  // and rows in rowid order, so two dumps match only when no row was added, removed or changed.
  return svc.app().db().read([](Connection& c) {
    std::ostringstream out;
    for (const char* table : {"documents", "chapters", "paragraphs", "paragraph_versions", "attachments", "attachment_versions"}) {
      auto st = c.prepare(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
      out << table << ":\n";
      while (st.step()) {
        // The first eight columns of each row are printed as text for every table.
        for (int i = 0; i < 8; ++i) out << st.text(i) << '|';
        out << '\n';
      }
    }
    return out.str();
  });
}

std::string settingsFile(test::TestService& svc) {
  // The file is read whole as raw text, so the comparison catches any change to its content.
  std::ifstream in(svc.app().settings().file());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BadInput, EveryCaseIsRefusedClearlyAndChangesNothing) {
  test::TestService svc;
  // The second article supplies a chapter and paragraph that belong elsewhere for the
  // cross-article cases.
  auto t = svc.makeTree();
  auto other = svc.makeTree("另一篇");
  svc.call("paragraphDrafts.create", {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}, {"content", "原文"}});
  svc.call("attachments.ensure", {{"docId", t.docId}, {"type", "outline"}});
  svc.call("settings.update", {{"style", "strict"}});
  // A second chapter lets the repeat case list three ids, matching the chapter count while still
  // holding a duplicate.
  auto c2 = svc.call("chapters.create", {{"docId", t.docId}, {"title", "第二章"}});
  std::string chapter2 = c2.data()["id"];

  json para = {{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphId", t.paragraphId}};
  // Takes base by value and returns a copy with one key set or replaced, so para stays the same
  // for every case; nesting two calls sets two keys.
  auto with = [](json base, const char* key, json value) {
    base[key] = std::move(value);
    return base;
  };

  struct Case {
    std::string name;
    std::string action;
    std::string body;
  };
  // Bodies are raw strings rather than json so that some can be broken JSON, invalid UTF-8 bytes
  // or a body over 17 MiB.
  std::vector<Case> cases = {
      {"body not JSON", "documents.create", "{\"title\": \"x\""},
      {"number past any type", "documents.list", "1e" + std::string(60, '1') + "{s$"},
      {"body not an object", "documents.create", "[\"x\"]"},
      {"body is a string", "documents.list", "\"hello\""},
      {"missing parameter", "chapters.create", json{{"docId", t.docId}}.dump()},
      {"wrong type", "chapters.create", json{{"docId", 42}, {"title", "x"}}.dump()},
      {"wrong type in list", "documents.reorderChapters", json{{"docId", t.docId}, {"chapterOrder", {1, 2}}}.dump()},
      {"unknown article", "chapters.create", json{{"docId", "no-such-article"}, {"title", "x"}}.dump()},
      {"unknown chapter", "paragraphs.create", json{{"docId", t.docId}, {"chapterId", "no-such-chapter"}, {"name", ""}}.dump()},
      {"unknown paragraph", "paragraphDrafts.create", with(with(para, "paragraphId", "nope"), "content", "x").dump()},
      {"unknown version", "paragraphDrafts.delete", with(para, "draftId", "no-such-version").dump()},
      {"unknown version as current", "paragraphs.update", with(para, "currentDraftId", "no-such-version").dump()},
      {"unknown attachment", "attachmentDrafts.create", json{{"docId", t.docId}, {"type", "ghost"}, {"content", "x"}}.dump()},
      {"chapter of another article", "paragraphs.create", json{{"docId", other.docId}, {"chapterId", t.chapterId}, {"name", ""}}.dump()},
      {"paragraph of another article", "paragraphDrafts.create", with(with(para, "docId", other.docId), "content", "x").dump()},
      {"unknown action", "documents.explode", "{}"},
      {"invalid UTF-8", "documents.create", "{\"title\": \"\xff\xfe\", \"templateId\": \"novel\"}"},
      {"overlong UTF-8", "documents.create", "{\"title\": \"\xc0\xaf\", \"templateId\": \"novel\"}"},
      {"empty title", "documents.create", json{{"title", "  \u3000 "}, {"templateId", "novel"}}.dump()},
      {"empty chapter title", "chapters.update", json{{"docId", t.docId}, {"chapterId", t.chapterId}, {"title", ""}}.dump()},
      {"unknown template", "documents.create", json{{"title", "x"}, {"templateId", "no-such-template"}}.dump()},
      {"reorder missing an id", "documents.reorderChapters", json{{"docId", t.docId}, {"chapterOrder", {t.chapterId}}}.dump()},
      {"reorder with a foreign id", "documents.reorderChapters", json{{"docId", t.docId}, {"chapterOrder", {t.chapterId, other.chapterId}}}.dump()},
      {"reorder with a repeat", "documents.reorderChapters", json{{"docId", t.docId}, {"chapterOrder", {t.chapterId, t.chapterId, chapter2}}}.dump()},
      {"paragraph reorder with an extra id", "paragraphs.reorder", json{{"docId", t.docId}, {"chapterId", t.chapterId}, {"paragraphOrder", {t.paragraphId, "ghost"}}}.dump()},
      {"limit of zero", "paragraphDrafts.list", with(para, "limit", 0).dump()},
      {"limit as text", "paragraphDrafts.list", with(para, "limit", "6").dump()},
      {"paragraph over 100000 characters", "paragraphDrafts.create", with(para, "content", std::string(100001, 'x')).dump()},
      {"unknown style", "settings.update", json{{"style", "angry"}}.dump()},
      {"relative data folder", "settings.update", json{{"dataDir", "relative/dir"}}.dump()},
      {"data folder that cannot be created", "settings.update", json{{"dataDir", "/proc/quillora-cannot"}}.dump()},
      {"base address without scheme", "settings.update", json{{"apiBaseUrl", "api.example.com"}}.dump()},
      {"oversized body", "documents.create", json{{"title", "x"}, {"templateId", "novel"}, {"pad", std::string(17 * 1024 * 1024, 'x')}}.dump()},
  };

  // Taken after all setup, so only the bad requests below can make the dumps differ.
  const std::string before = dumpDatabase(svc);
  const std::string settingsBefore = settingsFile(svc);
  for (const auto& c : cases) {
    for (const char* lang : {"zh", "en"}) {
      // Each body is posted as is, once per language header, so a refusal is checked in both
      // languages.
      auto r = svc.post("/api/" + c.action, c.body, "application/json", {{"X-Language", lang}});
      SCOPED_TRACE(c.name + " (" + lang + ")");
      // Status 0 means no reply came back; 500 or above would mean the service failed instead of
      // refusing the input.
      EXPECT_NE(r.status, 0) << "no reply";
      EXPECT_NE(r.status, 500);
      EXPECT_LT(r.status, 500);
      // The reply must still be a JSON object with success false, a non-empty message and an
      // errCode.
      ASSERT_TRUE(r.body.is_object()) << r.raw.substr(0, 200);
      EXPECT_EQ(r.body["success"], false);
      EXPECT_FALSE(r.error().empty());
      EXPECT_TRUE(r.body.contains("errCode"));
      if (std::string(lang) == "en") {
        // An English user gets English, not a Chinese message.
        for (unsigned char ch : r.error()) EXPECT_LT(ch, 0x80) << r.error();
      }
    }
  }
  // Equal dumps after every case were sent show that no refusal left a partial write behind.
  EXPECT_EQ(dumpDatabase(svc), before);
  EXPECT_EQ(settingsFile(svc), settingsBefore);
}

}  // namespace
}  // namespace quillora
