#pragma once
// The Windows backend: a Win32 window and menu bar, WebView2 loaded at run time, the
// system's dialogs and link handler.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/win32/close_messages.h"
#include "platform/win32/fallback_window.h"
#include "platform/win32/webview2_host.h"
#include "platform/win32/win32_menu.h"
#include "shell/backend.h"
#include "shell/page_bridge.h"

namespace quillora::win32 {

// Set only by tests that run the shell where no one can answer a dialog (Wine in CI): the
// dialogs' texts go to standard error instead. Only the test build of the shell reads it, so
// nothing in a user's environment can hide the failure report of the shipped program.
inline constexpr const char* kNoDialogsVariable = "QUILLORA_TEST_NO_DIALOGS";

class Win32Backend final : public Backend, public BridgeHost {
public:
    Win32Backend() = default;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;
    ~Win32Backend() override;

    int run(const std::function<void()>& on_ready, const std::function<void()>& on_exit) override;
    void request_exit(int status) override;
    Status install_menu(const AppMenu& menu,
                        std::function<void(const std::string& id)> on_command) override;
    Status prepare_main_window(const std::string& access_token) override;
    Status show_main_window(const std::string& url) override;
    void post(std::function<void()> call) override;
    void evaluate_script(const std::string& window_label, const std::string& script) override;
    void show_error_box(const std::string& title, const std::string& text) override;
    bool bring_open_app_forward() override;

    Status set_window_title(const std::string& title) override;
    Status toggle_maximize() override;
    std::string window_title() override;
    Status open_url(const std::string& url) override;
    Result<std::vector<std::string>> open_dialog(const OpenDialogOptions& options) override;
    void answer_close(CloseAnswer answer) override;
    void report_unsaved(bool unsaved) override;

private:
    // The app in a browser, with the small window that says so; the reason goes to the log.
    Status open_in_browser(FallbackReason reason, const std::string& detail);
    bool launch_browser();
    void on_view_lost();
    bool on_navigation(const std::string& url, bool user_initiated);
    static LRESULT CALLBACK poster_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void run_posted_calls();
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void on_menu_item(UINT id);
    bool on_page_key(UINT virtual_key);
    void on_page_message(const std::string& source, const std::string& message);
    void run_pending_call();
    void press_in_page(StandardAction action);
    void show_page_reloaded_notice();

    int exit_status_ = 0;
    NativeMenu menu_;
    std::function<void(const std::string&)> on_command_;
    HWND window_ = nullptr;
    bool menu_given_to_window_ = false;
    std::deque<std::pair<std::string, std::string>> pending_calls_;  // (page address, message)
    bool quit_on_destroy_ = true;
    // Declared before the web view, so the runtime's DLL outlives the objects it made.
    EnvironmentLoader environments_;
    WebViewHost web_view_;
    std::optional<CloseMessages> close_messages_;
    std::uint16_t app_port_ = 0;
    std::string url_;
    std::string access_token_;
    FallbackWindow fallback_;
    // Why the app goes to a browser instead of the window, found while the window was prepared
    // and acted on once the page's address is known.
    std::optional<std::pair<FallbackReason, std::string>> fallback_pending_;
    // The message-only window through which other threads reach the loop, and their calls.
    HWND poster_ = nullptr;
    std::mutex posted_mutex_;
    std::deque<std::function<void()>> posted_;
};

// Whether dialogs are replaced by lines on standard error (see kNoDialogsVariable). Each
// program links its own answer: dialogs_shown.cpp (always false) or the tests' one.
bool dialogs_suppressed();

// How long the web view may take to be created: kWebViewCreationDeadline in the shipped
// program; the tests' build may shorten it (creation_deadline_*.cpp).
std::chrono::milliseconds webview_creation_deadline();

}  // namespace quillora::win32
