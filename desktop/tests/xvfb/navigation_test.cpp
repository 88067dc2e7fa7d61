// The real shell under Xvfb refuses to leave the app's origin: a link the user clicks goes
// to the system's opener (faked here through the XDG handler lookup, as a desktop would
// configure it), a script's navigation is dropped.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app_under_test.h"
#include "app_window_fixture.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Makes a recording script the user's handler of web and mail addresses.
fs::path install_fake_opener(const fs::path& home) {
    const fs::path record = home / "opened.txt";
    const fs::path script = home / "fake-opener.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    fs::create_directories(home / ".local/share/applications");
    std::ofstream(home / ".local/share/applications/quillora-fake-opener.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake opener\nNoDisplay=true\nExec="
        << script.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n";
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=quillora-fake-opener.desktop\n"
           "x-scheme-handler/https=quillora-fake-opener.desktop\n"
           "x-scheme-handler/mailto=quillora-fake-opener.desktop\n";
    return record;
}

TEST_F(AppWindowTest, NavigationAwayIsRefusedAndAClickedLinkGoesToTheOpener) {
    AppUnderTest app(QUILLORA_SHELL_PATH, FAKE_SERVICE_PATH, NAV_PAGE_PATH);
    const fs::path opened = install_fake_opener(app.dir() / "home");
    const pid_t pid = app.start(x_.display_name(), {{"XDG_DATA_HOME", (app.dir() / "home/.local/share").string()},
                                                    {"XDG_CONFIG_HOME", (app.dir() / "home/.config").string()}});
    auto window = main_window(pid);
    ASSERT_TRUE(window) << app.stderr_text();
    // The script's navigation at load was dropped: the page is still the app's.
    ASSERT_TRUE(wait_until([&] { return x_.title(*window).starts_with("nav http://127.0.0.1:"); }, 15s))
        << x_.title(*window) << "\n" << app.stderr_text();
    const std::string at_home = x_.title(*window);
    EXPECT_NE(app.stderr_text().find("[quillora] navigation refused: https://example.invalid/scripted"),
              std::string::npos)
        << app.stderr_text();

    ASSERT_TRUE(x_.click(*window, 400, 400));
    EXPECT_TRUE(wait_until([&] { return read_text(opened) == "https://example.invalid/clicked?q=1\n"; }, 10s))
        << "opened: " << read_text(opened) << "\n" << app.stderr_text();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(x_.title(*window), at_home);
    EXPECT_EQ(read_text(opened).find("scripted"), std::string::npos);
}

}  // namespace
}  // namespace quillora::testing
