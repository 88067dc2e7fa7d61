/*
 * Starts the real server executable on a temporary root and builds one document with one chapter
 * and four paragraphs. Four threads then save 40 drafts each, every thread on its own paragraph,
 * and record the version id and content of each save the server reports as successful. The process
 * is killed with SIGKILL at once. The database file is opened directly and must pass SQLite's
 * integrity check. A second server on the same root and port must then list every recorded version
 * with its exact content, and no others.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "store/db.h"
#include "support/server_process.h"
#include "support/test_service.h"

namespace quillora {
namespace {

using test::json;
namespace fs = std::filesystem;

using test::freePort;

// The real executable, as the desktop shell runs it.
struct ServerProcess : test::ServerProcess {
  // Runs the binary whose path the build puts in QUILLORA_SERVER_BIN, on the given port and root.
  ServerProcess(int port, const fs::path& root) : test::ServerProcess(QUILLORA_SERVER_BIN, port, root) {}
};

TEST(Durability, EveryAcknowledgedVersionSurvivesSigkill) {
  test::TempDir root;
  fs::create_directories(root.path() / "web");
  // Places a minimal web/index.html under the root the server is started on.
  std::ofstream(root.path() / "web" / "index.html") << "<!doctype html>";
  int port = freePort();
  // Filled from all four writer threads, so every push happens under mu.
  std::vector<std::pair<std::string, std::string>> acknowledged;  // version id, content
  json tree;
  {
    ServerProcess proc(port, root.path());
    ASSERT_TRUE(proc.waitReady());
    test::HttpClient cli(port);
    json doc = proc.call(cli, "documents.create", {{"title", "断电测试"}, {"templateId", "novel"}});
    std::string docId = doc["data"]["id"];
    json ch = proc.call(cli, "chapters.create", {{"docId", docId}, {"title", "一"}});
    std::string chapterId = ch["data"]["id"];
    std::vector<std::string> paragraphs;
    for (int i = 0; i < 4; ++i)
      paragraphs.push_back(proc.call(cli, "paragraphs.create", {{"docId", docId}, {"chapterId", chapterId}, {"name", ""}})["data"]["id"]);
    // Kept outside the scope so that the restarted server can be asked about the same ids after
    // the first process is gone.
    tree = {{"docId", docId}, {"chapterId", chapterId}};

    // Several writers at once, the way a user saves while an import runs in another tab.
    std::mutex mu;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
      // Shared state is captured by reference and w by value, so each thread keeps its own index.
      // Each thread writes only to paragraphs[w], through its own client.
      writers.emplace_back([&, w] {
        test::HttpClient c(port);
        for (int i = 0; i < 40; ++i) {
          // Unique per writer and iteration, for example "writer 2 version 7 ...", so a mismatch
          // points at the exact save.
          std::string content = "writer " + std::to_string(w) + " version " + std::to_string(i) + " 第" + std::to_string(i) + "稿";
          json r = proc.call(c, "paragraphDrafts.create",
                             {{"docId", docId}, {"chapterId", chapterId}, {"paragraphId", paragraphs[w]}, {"content", content}});
          // Only replies with success true count as acknowledged. Failed saves are not recorded
          // and show up as a short count at the check below.
          if (r.is_object() && r.value("success", false)) {
            std::lock_guard<std::mutex> lock(mu);
            acknowledged.emplace_back(r["data"]["id"], content);
          }
        }
      });
    }
    for (auto& t : writers) t.join();
    proc.kill9();  // right after the last reply: no shutdown, no checkpoint
  }
  // 4 writers × 40 saves = 160, so every save must have been acknowledged before durability is
  // judged.
  ASSERT_EQ(acknowledged.size(), 160u);

  {
    // Opened after the kill and before the restart, so the check sees the file exactly as the kill
    // left it.
    Database db((root.path() / "data" / "quillora.db").string());
    std::string check = db.read([](Connection& c) {
      auto st = c.prepare("PRAGMA integrity_check");
      st.step();
      return st.text(0);
    });
    EXPECT_EQ(check, "ok");
  }

  ServerProcess again(port, root.path());
  ASSERT_TRUE(again.waitReady());
  test::HttpClient cli(port);
  std::map<std::string, std::string> stored;
  json paras = again.call(cli, "paragraphs.list", tree);
  for (const auto& p : paras["data"]) {
    json q = tree;
    q["paragraphId"] = p["id"];
    json versions = again.call(cli, "paragraphDrafts.list", q);
    ASSERT_TRUE(versions.is_object() && versions["success"] == true) << versions.dump();
    for (const auto& v : versions["data"]) stored[v["id"]] = v["content"];
  }
  // Ids are map keys, so equal sizes plus finding every acknowledged id means the stored set is
  // exactly the acknowledged set.
  EXPECT_EQ(stored.size(), acknowledged.size());
  for (const auto& [id, content] : acknowledged) {
    auto it = stored.find(id);
    ASSERT_NE(it, stored.end()) << "acknowledged version lost: " << id;
    EXPECT_EQ(it->second, content);
  }
}

}  // namespace
}  // namespace quillora
