// The real client in the real shell, killed and started again: the page comes back on the
// same origin with the language it chose and the text typed but not saved, which the service
// kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "app_under_test.h"
#include "app_window_fixture.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(AppWindowTest, KilledAndRestartedAppKeepsLanguageAndUnsavedText) {
    if (!fs::exists(fs::path(REAL_CLIENT_DIR) / "index.html")) {
        GTEST_SKIP() << "the client is not built (npm run build --workspace @quillora/client)";
    }
    AppUnderTest app(QUILLORA_TEST_SHELL_PATH, SERVICE_PATH, REAL_CLIENT_DIR);
    const fs::path state = app.dir() / "local" / "quillora" / "shell-state.json";

    const pid_t first = app.start(x_.display_name(), {{"QUILLORA_TEST_PAGE_SCRIPT", RESTART_JOURNEY_1}});
    auto window = main_window(first);
    ASSERT_TRUE(window) << app.stderr_text();
    ASSERT_TRUE(title_becomes(*window, "journey:ready-to-type", 40s)) << x_.title(*window) << "\n" << app.stderr_text();
    ASSERT_TRUE(x_.type_text(*window, "unsaved words"));
    ASSERT_TRUE(wait_until([&] { return x_.title(*window).starts_with("journey:typed port="); }, 15s))
        << x_.title(*window);
    const std::string port = x_.title(*window).substr(std::string("journey:typed port=").size());
    EXPECT_EQ(read_text(state), "{\"port\":" + port + "}\n");

    ::kill(first, SIGKILL);
    ASSERT_TRUE(app.wait_exit(5s));
    ASSERT_TRUE(wait_until([&] { return app.service_processes().empty(); }, 5s));

    const pid_t second = app.start(x_.display_name(), {{"QUILLORA_TEST_PAGE_SCRIPT", RESTART_JOURNEY_2}});
    window = main_window(second);
    ASSERT_TRUE(window) << app.stderr_text();
    // The page is back on the same origin: English, and the editor brings the typed text back.
    std::string seen;
    const bool same_origin = wait_until(
        [&] {
            const std::string title = x_.title(*window);
            if (!seen.ends_with(title + "\n")) seen += title + "\n";
            return title == "journey:restored lang=en text=unsaved words port=" + port;
        },
        40s);
    EXPECT_TRUE(same_origin) << seen << app.stderr_text();
}

}  // namespace
}  // namespace quillora::testing
