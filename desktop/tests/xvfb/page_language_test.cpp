// The page's languages follow the same choice as the menu's (LANGUAGE before the locale), so
// a writer never gets an English page under a Chinese menu.
#include <gtest/gtest.h>

#include "app_under_test.h"
#include "app_window_fixture.h"

namespace quillora::testing {
namespace {

TEST_F(AppWindowTest, PageLanguagesFollowTheMenusChoice) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> env;
        // The page is given the first language alone (WebKit keeps the rest from pages),
        // with or without its region.
        std::string title_start;
    };
    const Case cases[] = {
        {{{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}, "lang zh-CN"},
        {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}, "lang en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title_start);
        AppUnderTest app(QUILLORA_SHELL_PATH, FAKE_SERVICE_PATH, LANG_PAGE_PATH);
        const pid_t pid = app.start(x_.display_name(), c.env);
        ASSERT_GT(pid, 0);
        auto window = main_window(pid);
        ASSERT_TRUE(window) << app.stderr_text();
        EXPECT_TRUE(wait_until([&] { return x_.title(*window).starts_with(c.title_start); }, std::chrono::seconds(15)))
            << x_.title(*window) << "\n" << app.stderr_text();
        x_.close(*window);
        EXPECT_EQ(app.wait_exit(std::chrono::seconds(10)), 0);
    }
}

}  // namespace
}  // namespace quillora::testing
