#pragma once
// WebView2 in a window of ours: the environment comes from an EnvironmentLoader, so the
// program starts (and reports) on a system without the runtime. Creation has a deadline and
// every registration and setting is checked: a view that could not be set up as intended is
// not used (the caller falls back to the browser).
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/win32/webview2_api.h"
#include "platform/win32/webview2_loader.h"
#include "shell/result.h"

namespace quillora::win32 {

// What the toolkit says, after its notice, when the runtime is missing.
inline constexpr const char* kRuntimeMissing =
    "runtime error: Could not find the webview runtime, make sure it is installed";
// The start of the report when a registered runtime cannot be used; the failure report
// recognises it and advises repairing the runtime rather than installing it.
inline constexpr const char* kRuntimeUnloadable = "WebView2 runtime could not be loaded: ";

// How long the environment and the controller together may take.
inline constexpr std::chrono::milliseconds kWebViewCreationDeadline{30000};

// Keys the browser inside the view would act on by itself (reload, print, find, developer
// tools, view source). The page may still see them; the browser does not act.
bool is_browser_key(UINT virtual_key, bool ctrl, bool shift, bool alt);

class WebViewHost {
public:
    struct Callbacks {
        // A string posted by the page, with the address of the page that posted it.
        std::function<void(const std::string& source, const std::string& message)> on_message;
        // A key press in the page; true when the shell took it (its own menu commands).
        std::function<bool(UINT virtual_key)> on_key;
        // A top-level navigation or a request for a new window; true lets a navigation go on
        // in the view (a new window is never opened).
        std::function<bool(const std::string& url, bool user_initiated)> on_navigation;
        // The page shown so far is gone: a new top-level document, or its process ended.
        std::function<void()> on_page_lost;
        // The page's process ended and the view reloads it.
        std::function<void()> on_page_reloaded;
        // The view itself is gone (its browser process ended); it cannot be used any more.
        std::function<void()> on_view_lost;
    };

    struct Options {
        std::chrono::milliseconds deadline = kWebViewCreationDeadline;
        // Developer tools and the context menu's "Inspect": only in builds for developers.
        bool developer_tools = false;
    };

    WebViewHost() = default;
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;
    ~WebViewHost();

    // Creates the web view filling `parent`, with `init_script` run at every document
    // creation; waits (pumping messages) until it is ready, has failed, or the deadline
    // passed. A failure names the step; the caller decides what the user gets instead.
    Status create(const EnvironmentLoader& environments, HWND parent, const std::wstring& user_data_folder,
                  const std::string& init_script, Callbacks callbacks, Options options);
    void navigate(const std::string& url);
    void execute_script(const std::string& script);
    void fit(HWND parent);
    void focus();
    // The web view positions its own popups (menus, pickers) from the window's place.
    void notify_moved();
    // Releases the web view; it must happen while COM is up and the window still exists.
    void close();
    bool ready() const { return view_ != nullptr; }

private:
    Status configure(const std::string& init_script, const Options& options);

    webview2::ICoreWebView2Controller* controller_ = nullptr;
    webview2::ICoreWebView2* view_ = nullptr;
    Callbacks callbacks_;
    bool filter_browser_keys_ = false;
};

}  // namespace quillora::win32
