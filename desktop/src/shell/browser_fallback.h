#pragma once
// When the web view cannot be had, the writer still writes: the app opens in Microsoft
// Edge's app mode (a window of its own, with its own profile), else in the default browser,
// and a small native window says so and offers Open and Quit. This file holds the decisions
// and texts; the platform finds and starts the browser and draws the window.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/menu_language.h"

namespace quillora {

enum class FallbackReason {
    RuntimeMissing,  // no WebView2 runtime: the window offers its download
    WebViewFailed,   // the runtime is there but the view could not be created or set up
};

// One argument for a Windows command line, quoted so that the receiving program's standard
// parsing (CommandLineToArgvW, the C runtime) gives it back unchanged.
std::string quote_windows_argument(const std::string& argument);

// "<edge>" --app=<url> --user-data-dir=<profile> --no-first-run. Nothing unless `url` is the
// app's own loopback address: no other address is ever handed to the browser this way.
std::optional<std::string> edge_app_command_line(const std::filesystem::path& edge, const std::string& url,
                                                 const std::filesystem::path& profile);

// Edge's profile for the app: our own folder, so the app's storage never mixes with the
// user's browsing.
std::filesystem::path edge_app_profile(const std::filesystem::path& shell_data_folder);

struct FallbackNotice {
    std::string title;
    std::string headline;
    std::string body;
    std::string address;  // shown so the writer can open it by hand
    std::string open_label;
    std::string quit_label;
    // Only when the runtime is missing.
    std::optional<std::string> download_label;
    std::string download_url;
};

// `opened`: whether a browser could be started at all.
FallbackNotice fallback_notice(MenuLanguage language, FallbackReason reason, const std::string& url, bool opened);

// The crash-log entry that records why the app went to the browser.
std::string fallback_log_entry(FallbackReason reason, const std::string& detail);

}  // namespace quillora
