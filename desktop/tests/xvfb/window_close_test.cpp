// Closing the real shell's window under Xvfb: the page is asked first and its answer (or
// its silence) decides when the window goes.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_under_test.h"
#include "app_window_fixture.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The close test page with its answer chosen.
void use_close_page(const AppUnderTest& app, const std::string& mode) {
    std::ifstream in(CLOSE_PAGE_PATH);
    std::stringstream text;
    text << in.rdbuf();
    std::string page = text.str();
    page.replace(page.find("__MODE__"), 8, mode);
    std::ofstream(app.dir() / "dist-h5" / "index.html", std::ios::trunc) << page;
}

TEST_F(AppWindowTest, PageThatWaitsThenSaysCloseKeepsTheWindowUntilItAnswers) {
    AppUnderTest app(QUILLORA_SHELL_PATH, FAKE_SERVICE_PATH, CLOSE_PAGE_PATH);
    use_close_page(app, "wait-then-close");
    const pid_t pid = app.start(x_.display_name());
    auto window = main_window(pid);
    ASSERT_TRUE(window) << app.stderr_text();
    ASSERT_TRUE(title_becomes(*window, "ready")) << x_.title(*window);

    const auto asked = std::chrono::steady_clock::now();
    x_.close(*window);
    EXPECT_TRUE(title_becomes(*window, "waiting 1", 5s)) << x_.title(*window);
    // Past the 3 s the shell gives a silent page: "wait" stopped that timer.
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(x_.windows_of(pid).size(), 1u);
    EXPECT_EQ(app.wait_exit(5s), 0) << app.stderr_text();
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 4000ms);
    EXPECT_TRUE(wait_until([&] { return app.service_processes().empty(); }, 3s));
}

TEST_F(AppWindowTest, PageThatSaysStayKeepsTheWindowAndIsAskedAgainNextTime) {
    AppUnderTest app(QUILLORA_SHELL_PATH, FAKE_SERVICE_PATH, CLOSE_PAGE_PATH);
    use_close_page(app, "stay");
    const pid_t pid = app.start(x_.display_name());
    auto window = main_window(pid);
    ASSERT_TRUE(window) << app.stderr_text();
    ASSERT_TRUE(title_becomes(*window, "ready")) << x_.title(*window);

    x_.close(*window);
    EXPECT_TRUE(title_becomes(*window, "stayed 1", 5s)) << x_.title(*window);
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(x_.windows_of(pid).size(), 1u) << app.stderr_text();
    EXPECT_FALSE(app.wait_exit(10ms));

    x_.close(*window);
    EXPECT_TRUE(title_becomes(*window, "stayed 2", 5s)) << x_.title(*window);
}

TEST_F(AppWindowTest, PageThatNeverAnswersIsClosedWithinFourSeconds) {
    // The bridge test page knows nothing of the close request.
    AppUnderTest app(QUILLORA_SHELL_PATH, FAKE_SERVICE_PATH, BRIDGE_PAGE_PATH);
    const pid_t pid = app.start(x_.display_name());
    auto window = main_window(pid);
    ASSERT_TRUE(window) << app.stderr_text();
    ASSERT_TRUE(wait_until([&] { return x_.title(*window).starts_with("s=0 h=0"); }, 15s))
        << x_.title(*window);

    const auto asked = std::chrono::steady_clock::now();
    x_.close(*window);
    EXPECT_EQ(app.wait_exit(4s), 0) << app.stderr_text();
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 2900ms);
    EXPECT_NE(app.stderr_text().find("the page did not answer the close request"), std::string::npos);
}

// A session manager (or `kill`) ends the program with SIGTERM: the page is asked like for the
// close button, so unsaved text is kept, and a silent page does not keep the program.
TEST_F(AppWindowTest, SigtermIsACloseRequest) {
    {
        SCOPED_TRACE("the page asks the user, who stays");
        AppUnderTest app(QUILLORA_SHELL_PATH, FAKE_SERVICE_PATH, CLOSE_PAGE_PATH);
        use_close_page(app, "stay");
        const pid_t pid = app.start(x_.display_name());
        auto window = main_window(pid);
        ASSERT_TRUE(window) << app.stderr_text();
        ASSERT_TRUE(title_becomes(*window, "ready")) << x_.title(*window);
        ::kill(pid, SIGTERM);
        EXPECT_TRUE(title_becomes(*window, "stayed 1", 5s)) << x_.title(*window);
        std::this_thread::sleep_for(3500ms);
        EXPECT_FALSE(app.wait_exit(10ms)) << app.stderr_text();
    }
    {
        SCOPED_TRACE("a page that never answers");
        AppUnderTest app(QUILLORA_SHELL_PATH, FAKE_SERVICE_PATH, BRIDGE_PAGE_PATH);
        const pid_t pid = app.start(x_.display_name());
        auto window = main_window(pid);
        ASSERT_TRUE(window) << app.stderr_text();
        ASSERT_TRUE(wait_until([&] { return x_.title(*window).starts_with("s=0 h=0"); }, 15s)) << x_.title(*window);
        ::kill(pid, SIGTERM);
        EXPECT_EQ(app.wait_exit(5s), 0) << app.stderr_text();
        EXPECT_NE(app.stderr_text().find("SIGTERM: closing as if the window were closed"), std::string::npos);
        EXPECT_TRUE(wait_until([&] { return app.service_processes().empty(); }, 3s));
    }
}

}  // namespace
}  // namespace quillora::testing
