// The real client in the real shell: text typed but not saved, then the window's close
// button. The page shows its unsaved-changes dialog; "保存并关闭" stores the text as a new
// version, and only then does the program end, with status 0.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app_under_test.h"
#include "app_window_fixture.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The newest version's text, read from the database the service left behind.
std::string newest_version(const fs::path& db_file) {
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        const char* sql = "SELECT content FROM paragraph_versions ORDER BY time_created DESC LIMIT 1";
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return text;
}

TEST_F(AppWindowTest, ClosingWithUnsavedTextOffersSaveAndCloseWhichStoresIt) {
    if (!fs::exists(fs::path(REAL_CLIENT_DIR) / "index.html")) {
        GTEST_SKIP() << "the client is not built (npm run build --workspace @quillora/client)";
    }
    AppUnderTest app(QUILLORA_TEST_SHELL_PATH, SERVICE_PATH, REAL_CLIENT_DIR);
    const pid_t pid = app.start(x_.display_name(), {{"QUILLORA_TEST_PAGE_SCRIPT", CLOSE_JOURNEY}});
    auto window = main_window(pid);
    ASSERT_TRUE(window) << app.stderr_text();
    ASSERT_TRUE(title_becomes(*window, "journey:ready-to-type", 40s)) << x_.title(*window) << "\n" << app.stderr_text();
    ASSERT_TRUE(x_.type_text(*window, "and typed"));
    ASSERT_TRUE(title_becomes(*window, "journey:typed", 20s)) << x_.title(*window);

    x_.close(*window);
    // The dialog keeps the window open past the shell's 3 s for a silent page.
    ASSERT_TRUE(title_becomes(*window, "journey:dialog", 10s)) << x_.title(*window) << app.stderr_text();
    EXPECT_EQ(app.wait_exit(15s), 0) << app.stderr_text();
    EXPECT_EQ(newest_version(app.dir() / "data" / "quillora.db"), "saved and typed");
}

}  // namespace
}  // namespace quillora::testing
