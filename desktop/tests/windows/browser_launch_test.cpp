// Finding Edge through its App Paths registration and choosing the browser, with the
// registry under test keys and the system's operations faked.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/win32/browser_launch.h"
#include "test_dirs.h"

namespace quillora::win32 {
namespace {

namespace fs = std::filesystem;

TEST(BrowserLaunch, EdgeIsFoundThroughItsAppPathsRegistration) {
    // Registry writes go under a key holding the process id in HKEY_CURRENT_USER, so parallel runs
    // do not share entries. The whole per-process tree is deleted at the end.
    const std::wstring base = L"Software\\QuilloraTests\\" + std::to_wstring(GetCurrentProcessId()) + L"\\AppPaths";
    // The executable is copied into a folder named like Edge's install path, so find_edge meets a
    // real file there.
    const fs::path dir = test::fresh_dir("edge") / fs::path(L"Program Files (x86)\\Microsoft\\Edge\\Application");
    fs::create_directories(dir);
    const fs::path edge = dir / L"msedge.exe";
    fs::copy_file(QUILLORA_FAKE_EDGE_EXE, edge);
    // Writes the subkey's default value as REG_SZ, creating the key if needed. The byte count
    // includes the terminating null, e.g. a 10-character path gives (10 + 1) * 2 = 22 bytes.
    auto set = [&](const std::wstring& place, const std::wstring& value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, (base + L"\\" + place).c_str(), nullptr, REG_SZ, value.c_str(),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
    };
    // Both places are test subkeys. The first one listed is checked first.
    const std::vector<AppPathsPlace> places = {{HKEY_CURRENT_USER, base + L"\\user"}, {HKEY_CURRENT_USER, base + L"\\machine"}};
    EXPECT_FALSE(find_edge(places));
    set(L"machine", edge.native());
    EXPECT_EQ(find_edge(places), edge);
    // The user's registration comes first, but only a file that exists counts.
    set(L"user", (dir / L"gone.exe").native());
    EXPECT_EQ(find_edge(places), edge);
    set(L"user", L"\"" + edge.native() + L"\"");
    EXPECT_EQ(find_edge(places), edge);
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\QuilloraTests\\" + std::to_wstring(GetCurrentProcessId())).c_str());
}

TEST(BrowserLaunch, EdgeInAppModeElseTheDefaultBrowser) {
    struct Case {
        const char* name;
        bool edge_registered;
        bool edge_starts;
        bool default_opens;
        BrowserUsed used;
        const char* logged;
    };
    // Each row fixes what the three operations do, which browser open_app_in_browser must report,
    // and a fragment its log must contain. The Edge row's empty fragment matches any log.
    const Case cases[] = {
        {"Edge", true, true, true, BrowserUsed::Edge, ""},
        {"no Edge", false, false, true, BrowserUsed::DefaultBrowser, "Microsoft Edge is not registered"},
        {"Edge does not start", true, false, true, BrowserUsed::DefaultBrowser, "无法启动"},
        {"nothing works", false, false, false, BrowserUsed::None, "无法打开地址"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> started;
        std::vector<std::string> opened;
        BrowserOps ops;
        ops.find_edge = [&]() -> std::optional<fs::path> {
            if (!c.edge_registered) return std::nullopt;
            return fs::path(L"C:\\Edge\\msedge.exe");
        };
        ops.start = [&](const fs::path&, const std::string& line) -> Status {
            started.push_back(line);
            if (!c.edge_starts) return Failure{"无法启动 msedge.exe：x"};
            return {};
        };
        ops.open_default = [&](const std::string& url) -> Status {
            opened.push_back(url);
            if (!c.default_opens) return Failure{"无法打开地址 " + url + "：x"};
            return {};
        };
        std::ostringstream log;
        const fs::path profile = test::fresh_dir("profile") / L"quillora" / L"EdgeApp";
        EXPECT_EQ(open_app_in_browser("http://127.0.0.1:37800/", profile, ops, log), c.used);
        EXPECT_NE(log.str().find(c.logged), std::string::npos) << log.str();
        // Whenever Edge is registered, it must be started exactly once with the URL in app mode.
        // The profile folder must exist by then, even in the row where the start fails.
        if (c.edge_registered) {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_NE(started[0].find("--app=http://127.0.0.1:37800/"), std::string::npos) << started[0];
            EXPECT_TRUE(fs::is_directory(profile));
        }
        // The default browser is tried exactly once whenever Edge was not used, including the row
        // where that fails too.
        EXPECT_EQ(opened.size(), c.used == BrowserUsed::Edge ? 0u : 1u);
    }
}

}  // namespace
}  // namespace quillora::win32
