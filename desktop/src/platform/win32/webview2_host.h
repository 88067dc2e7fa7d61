#pragma once
// WebView2 in a window of ours: the runtime is found and its loader loaded at run time, so
// the program starts (and reports) on a system without it.
#include <windows.h>

#include <functional>
#include <string>

#include "platform/win32/webview2_api.h"
#include "shell/result.h"

namespace quillora::win32 {

// The installed runtime's version, or nothing when it is missing (the registry keys that
// Microsoft documents for detecting it, machine-wide and per user).
std::wstring installed_webview2_version();

// What the toolkit says, after its notice, when the runtime is missing.
inline constexpr const char* kRuntimeMissing =
    "runtime error: Could not find the webview runtime, make sure it is installed";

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
    };

    WebViewHost() = default;
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;
    ~WebViewHost();

    // Creates the web view filling `parent`, with `init_script` run at every document
    // creation; waits (pumping messages) until it is ready or has failed.
    Status create(HWND parent, const std::wstring& user_data_folder, const std::string& init_script,
                  Callbacks callbacks);
    void navigate(const std::string& url);
    void execute_script(const std::string& script);
    void fit(HWND parent);
    void focus();
    bool ready() const { return view_ != nullptr; }

private:
    HMODULE loader_ = nullptr;
    webview2::ICoreWebView2Controller* controller_ = nullptr;
    webview2::ICoreWebView2* view_ = nullptr;
    Callbacks callbacks_;
};

}  // namespace quillora::win32
