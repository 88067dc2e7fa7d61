#pragma once
// Starting a browser on the app when the web view cannot be had: Microsoft Edge in app mode
// (found the documented way, through its "App Paths" registration), else whatever the user
// chose as the default browser.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "shell/result.h"

namespace quillora::win32 {

struct AppPathsPlace {
    HKEY root;
    std::wstring key;  // ...\App Paths\msedge.exe; its default value is the program's path
};

// Per user first (it overrides the machine's), then per machine.
std::vector<AppPathsPlace> edge_app_paths();

// The registered msedge.exe that exists on disk.
std::optional<std::filesystem::path> find_edge(const std::vector<AppPathsPlace>& places);

// What the launch needs from the system; tests replace it.
struct BrowserOps {
    std::function<std::optional<std::filesystem::path>()> find_edge;
    // Starts a program with the whole command line (its own path first).
    std::function<Status(const std::filesystem::path& program, const std::string& command_line)> start;
    std::function<Status(const std::string& url)> open_default;
};
BrowserOps system_browser_ops();

enum class BrowserUsed { Edge, DefaultBrowser, None };

// Edge in app mode with `profile` as its data folder, else the default browser. What failed
// on the way goes to `log`.
BrowserUsed open_app_in_browser(const std::string& url, const std::filesystem::path& profile, const BrowserOps& ops,
                                std::ostream& log);

}  // namespace quillora::win32
