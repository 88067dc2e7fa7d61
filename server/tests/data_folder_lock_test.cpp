#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <thread>

#include "platform/data_folder_lock.h"
#include "support/server_process.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two services on one data folder would each keep replies the other's writes make stale.
TEST(DataFolder, ASecondServiceIsRefusedWhileTheFirstServesAndACrashLetsGo) {
  test::TempDir root;
  fs::create_directories(root.path() / "web");
  std::ofstream(root.path() / "web" / "index.html") << "<!doctype html>";
  const fs::path data = root.path() / "data";

  const int port = test::freePort();
  test::ServerProcess first(QUILLORA_SERVER_BIN, port, root.path());
  ASSERT_TRUE(first.waitReady());

  test::ServerProcess second(QUILLORA_SERVER_BIN, test::freePort(), root.path());
  EXPECT_EQ(second.waitExit(10s), 73);  // the status the desktop shell explains to the writer
  EXPECT_THROW(DataFolderLock lock(data, 0ms), DataFolderInUse);

  test::HttpClient cli(port);
  test::json created = first.call(cli, "documents.create", {{"title", "仍在写"}, {"templateId", "novel"}});
  EXPECT_TRUE(created.value("success", false)) << created.dump();

  // No shutdown: the lock must not outlive the process that held it.
  first.kill9();
  {
    DataFolderLock lock(data, 0ms);
    EXPECT_THROW(DataFolderLock again(data, 0ms), DataFolderInUse);  // a second hold, even in one process
  }
  // Closed and opened again at once: the new one waits for the old one to be gone.
  std::optional<DataFolderLock> held(std::in_place, data, 0ms);
  std::thread letGo([&] {
    std::this_thread::sleep_for(300ms);
    held.reset();
  });
  EXPECT_NO_THROW(DataFolderLock(data, 5s));
  letGo.join();
  const int nextPort = test::freePort();
  test::ServerProcess next(QUILLORA_SERVER_BIN, nextPort, root.path());
  ASSERT_TRUE(next.waitReady());
  test::HttpClient nextCli(nextPort);
  test::json listed = next.call(nextCli, "documents.list", test::json::object());
  ASSERT_TRUE(listed.value("success", false)) << listed.dump();
  EXPECT_EQ(listed["data"].size(), 1u) << listed.dump();
}

}  // namespace
}  // namespace quillora
