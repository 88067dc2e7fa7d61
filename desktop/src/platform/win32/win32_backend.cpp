/*
 * Runs the Windows shell on one UI thread: a Win32 main window hosting a web view, a message-only
 * window through which other threads queue calls onto that thread, and a fallback that opens the
 * app in a browser when the view cannot be used. prepare_main_window is expected before
 * show_main_window, since problems found while preparing are held in fallback_pending_ and acted
 * on only once the page's address is known. Page messages, reload notices and a lost view become
 * private window messages, so they are handled after the web view's own handler has returned. Each
 * deliberate teardown of the window clears quit_on_destroy_ before DestroyWindow, so WM_DESTROY
 * does not end the loop.
 */
#include "platform/win32/win32_backend.h"

#include <shellapi.h>
#include <shobjidl.h>
#include <urlmon.h>

#include <iostream>

#include "platform/win32/browser_launch.h"
#include "platform/win32/open_app_window.h"
#include "platform/win32/win_error.h"
#include "shell/access_token.h"
#include "shell/browser_fallback.h"
#include "shell/crash_report.h"
#include "shell/env.h"
#include "shell/install_layout.h"
#include "shell/menu_language.h"
#include "shell/navigation_policy.h"
#include "shell/page_reload_notice.h"
#include "shell/portable_mode.h"
#include "shell/product.h"
#include "shell/startup_messages.h"
#include "shell/wide_text.h"

namespace quillora::win32 {
namespace {

// Also searched for by bring_open_app_forward to find the main window of another running copy.
constexpr const wchar_t* kWindowClass = L"QuilloraMainWindow";
// Private messages from WM_APP up: the first three are handled by the main window, the fourth only
// by the message-only window; the values must stay distinct for handle and poster_proc to tell
// them apart.
constexpr UINT kBridgeCallMessage = WM_APP + 1;
constexpr UINT kPageReloadedMessage = WM_APP + 2;
constexpr UINT kViewLostMessage = WM_APP + 3;
constexpr UINT kPostedCallMessage = WM_APP + 4;
constexpr const wchar_t* kPosterClass = L"QuilloraPostedCalls";

// Logical pixels to the window's physical ones.
int scaled(int logical, HWND window) {
    // At 144 dpi, 800 logical pixels become MulDiv(800, 144, 96) = 1200; before a window exists,
    // the system's dpi stands in.
    const UINT dpi = window != nullptr ? GetDpiForWindow(window) : GetDpiForSystem();
    return MulDiv(logical, static_cast<int>(dpi), 96);
}

// The outer size whose client area (below the menu bar) is `width` x `height` logical pixels.
SIZE outer_size(int width, int height, HWND window, bool has_menu) {
    RECT rect{0, 0, scaled(width, window), scaled(height, window)};
    // The client rectangle is grown by the frame, the caption and, when has_menu, a menu bar, all
    // at the same dpi used for the scaling.
    AdjustWindowRectExForDpi(&rect, WS_OVERLAPPEDWINDOW, has_menu, 0,
                             window != nullptr ? GetDpiForWindow(window) : GetDpiForSystem());
    return {rect.right - rect.left, rect.bottom - rect.top};
}

std::wstring web_view_data_folder() {
    // Beside the program is read-only once installed under Program Files.
    const auto base = local_app_data(shell_environment());
    // With no local application data folder the path is empty, and it is passed on to the web view
    // as is.
    if (!base) return {};
    return (*base / "quillora" / "WebView2").wstring();
}

std::filesystem::path temp_folder() {
    std::error_code ec;
    auto temp = std::filesystem::temp_directory_path(ec);
    // A failure gives an empty path rather than an error; callers use it only as a base folder.
    if (ec) temp.clear();
    return temp;
}

}  // namespace

Win32Backend::~Win32Backend() {
    // The accelerator table is always this object's: no window takes ownership of it.
    if (menu_.accelerators != nullptr) DestroyAcceleratorTable(menu_.accelerators);
    // A menu bar that never reached a window is ours to destroy; a window destroys its own.
    if (menu_.bar != nullptr && !menu_given_to_window_) DestroyMenu(menu_.bar);
}

int Win32Backend::run(const std::function<void()>& on_ready, const std::function<void()>& on_exit) {
    // WebView2 and the folder dialog need a single-threaded apartment on the UI thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A message-only window rather than thread messages: the loops of dialogs and of the web
    // view's creation dispatch window messages but drop thread ones.
    WNDCLASSEXW poster_class{};
    // Window procedure and instance only: the window is never shown, so it needs no cursor, icon
    // or brush.
    poster_class.cbSize = sizeof poster_class;
    poster_class.lpfnWndProc = poster_proc;
    poster_class.hInstance = GetModuleHandleW(nullptr);
    poster_class.lpszClassName = kPosterClass;
    RegisterClassExW(&poster_class);
    {
        // post() reads poster_ under the same mutex from other threads, so a post sees either null
        // (and is dropped) or the finished window.
        std::lock_guard lock(posted_mutex_);
        // this goes in as the creation parameter; poster_proc stores it at WM_NCCREATE.
        poster_ = CreateWindowExW(0, kPosterClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this);
    }
    // Calls posted during on_ready sit in the queue and run once the loop below starts.
    on_ready();
    MSG msg;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Keystrokes matching the menu's shortcuts become WM_COMMAND for the main window; keys
        // typed in the page go through on_page_key instead.
        if (window_ != nullptr && menu_.accelerators != nullptr &&
            TranslateAcceleratorW(window_, menu_.accelerators, &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    {
        // From here post() finds poster_ null and drops its call; calls still queued are discarded
        // unrun.
        std::lock_guard lock(posted_mutex_);
        if (poster_ != nullptr) DestroyWindow(poster_);
        poster_ = nullptr;
        posted_.clear();
    }
    // on_exit runs while the web view and COM are still alive; both are closed only afterwards.
    on_exit();
    web_view_.close();
    CoUninitialize();
    return exit_status_;
}

void Win32Backend::request_exit(int status) {
    // run returns exit_status_ once the quit message ends the loop.
    exit_status_ = status;
    fallback_.close();
    if (window_ != nullptr) {
        // Cleared so WM_DESTROY posts no second quit with a possibly different status; the quit
        // below carries `status`.
        quit_on_destroy_ = false;
        DestroyWindow(window_);
    }
    PostQuitMessage(status);
}

Status Win32Backend::install_menu(const AppMenu& menu,
                                  std::function<void(const std::string& id)> on_command) {
    on_command_ = std::move(on_command);
    std::string error;
    // Failures carry their Chinese user-facing text and a true flag.
    if (!build_native_menu(menu, menu_, error)) return Failure{"无法创建菜单：" + error, true};
    if (window_ != nullptr) {
        // The window was made first (its web view starts meanwhile): the bar is added and the
        // window grows by it, so the page keeps its size.
        if (!SetMenu(window_, menu_.bar)) return Failure{"无法创建菜单：" + error_text(GetLastError()), true};
        // From here the window owns the bar, and the destructor must leave it alone.
        menu_given_to_window_ = true;
        // The client area stays kWindowWidth x kWindowHeight logical pixels; only the outer height
        // grows by the bar.
        const SIZE size = outer_size(product::kWindowWidth, product::kWindowHeight, window_, true);
        SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return {};
}

Status Win32Backend::prepare_main_window(const std::string& access_token) {
    access_token_ = access_token;
    // Only this failure ends the start: everything below falls back to a browser instead.
    const auto program = program_path();
    if (!program) return program.failure();
    // Without the web view the app still runs, in a browser: nothing here ends the start.
    if (auto problem = environments_.load(program.value().parent_path(), runtime_registry_places(process_env()))) {
        std::cerr << "[quillora] WebView2: " << problem->detail << "\n" << std::flush;
        // NotInstalled asks the writer to install the runtime; CannotLoad reports a runtime that
        // is registered but unusable, with the technical detail.
        if (problem->problem == RuntimeProblem::NotInstalled) {
            fallback_pending_.emplace(FallbackReason::RuntimeMissing,
                                      std::string(kRuntimeMissing) + " (" + problem->detail + ")");
        } else {
            fallback_pending_.emplace(FallbackReason::WebViewFailed, std::string(kRuntimeUnloadable) + problem->detail);
        }
        return {};
    }
    std::cerr << "[quillora] WebView2 from " << environments_.source() << "\n";

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon is resource 1.
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kWindowClass;
    RegisterClassExW(&window_class);

    // Made hidden: it is shown with the page, and never when the service does not start.
    const SIZE size = outer_size(product::kWindowWidth, product::kWindowHeight, nullptr, menu_.bar != nullptr);
    // During creation window_ is still null, so window_proc leaves the creation messages to
    // DefWindowProcW; `this` reaches window_proc through lpCreateParams.
    window_ = CreateWindowExW(0, kWindowClass, wide_from_utf8(product::kBrand).c_str(), WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, menu_.bar, instance, this);
    if (window_ == nullptr) return Failure{"无法创建窗口：" + error_text(GetLastError()), true};
    // CloseMessages receives two actions: one runs kBeforeCloseScript in the page, the other
    // destroys the window.
    close_messages_.emplace(window_, CloseMessages::Actions{
                                         [this] { evaluate_script(product::kMainWindowLabel, kBeforeCloseScript); },
                                         [this] {
                                             if (window_ != nullptr) DestroyWindow(window_);
                                         }});
    // A bar passed to CreateWindowExW is now the window's to destroy.
    menu_given_to_window_ = menu_.bar != nullptr;

    // The page's messages travel through the web view's postMessage, with the access token built
    // into the script.
    const std::string bridge = bridge_init_script("window.chrome.webview.postMessage(message)", access_token);
    WebViewHost::Options options;
    options.deadline = webview_creation_deadline();
#ifndef NDEBUG
    options.developer_tools = true;
#endif
    // Creating the view starts its browser and page processes; the service starts meanwhile.
    auto created = web_view_.create(
        environments_, window_, web_view_data_folder(), bridge,
        {[this](const std::string& source, const std::string& message) { on_page_message(source, message); },
         [this](UINT key) { return on_page_key(key); },
         [this](const std::string& target, bool user) { return on_navigation(target, user); },
         [this] {
             // The page can no longer answer close requests, so CloseMessages is told.
             if (close_messages_) close_messages_->page_lost();
         },
         [this] { PostMessageW(window_, kPageReloadedMessage, 0, 0); },
         [this] { PostMessageW(window_, kViewLostMessage, 0, 0); }},
        options);
    if (!created) {
        // The window goes (its end must not end the loop); the app goes on in a browser once
        // the service is ready. The window may already be gone when the start failed meanwhile.
        std::cerr << "[quillora] " << created.error() << "\n" << std::flush;
        // WM_DESTROY already set window_ to null if the window ended while the view was being
        // created.
        if (window_ != nullptr) {
            quit_on_destroy_ = false;
            DestroyWindow(window_);
            window_ = nullptr;
            // Restored so that any later main window ends the app on close as usual.
            quit_on_destroy_ = true;
        }
        close_messages_.reset();
        // show_main_window acts on this once the service's address is known.
        fallback_pending_.emplace(FallbackReason::WebViewFailed, created.error());
    }
    return {};
}

Status Win32Backend::show_main_window(const std::string& url) {
    IUri* parsed = nullptr;
    // The address is parsed only to reject a malformed one; the parsed object is released at once.
    const HRESULT parse = CreateUri(wide_from_utf8(url).c_str(), Uri_CREATE_CANONICALIZE, 0, &parsed);
    if (FAILED(parse)) return Failure{messages::invalid_window_url(url, error_text(static_cast<unsigned long>(parse)))};
    parsed->Release();

    url_ = url;
    // Port 0 when the address has no loopback port; on_navigation hands it to decide_navigation.
    app_port_ = loopback_port(url).value_or(0);
    // A fallback found during preparation wins: in that case there is no window to show.
    if (fallback_pending_) {
        auto [reason, detail] = std::move(*fallback_pending_);
        fallback_pending_.reset();
        return open_in_browser(reason, detail);
    }
    if (window_ == nullptr) return Failure{"窗口不存在：main", true};
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // Navigation starts after the window is visible, then the page takes the keyboard focus.
    web_view_.navigate(url);
    web_view_.focus();
    return {};
}

// Callable from any thread; the lock guards both poster_ and the queue.
void Win32Backend::post(std::function<void()> call) {
    std::lock_guard lock(posted_mutex_);
    if (poster_ == nullptr) return;  // the loop has ended
    posted_.push_back(std::move(call));
    // One message per call, but the first message drains the whole queue, so later ones find it
    // empty.
    PostMessageW(poster_, kPostedCallMessage, 0, 0);
}

// Each call runs outside the lock, so it may post further calls without deadlock; those run in
// this same pass.
void Win32Backend::run_posted_calls() {
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(posted_mutex_);
            if (posted_.empty()) return;
            call = std::move(posted_.front());
            posted_.pop_front();
        }
        call();
    }
}

LRESULT CALLBACK Win32Backend::poster_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE is the first message carrying lpCreateParams; messages before it find
    // GWLP_USERDATA zero, hence self null.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kPostedCallMessage && self != nullptr) {
        self->run_posted_calls();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK Win32Backend::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // window_ is null while CreateWindowExW runs and after WM_DESTROY; those messages get default
    // handling.
    if (self == nullptr || self->window_ == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
}

LRESULT Win32Backend::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    // CloseMessages sees each message first; one it answers never reaches the switch.
    if (close_messages_) {
        if (auto result = close_messages_->handle(message, wparam, lparam)) return *result;
    }
    switch (message) {
        case WM_SIZE:
            web_view_.fit(window_);
            return 0;
        case kBridgeCallMessage:
            run_pending_call();
            return 0;
        case kPageReloadedMessage:
            show_page_reloaded_notice();
            return 0;
        case kViewLostMessage:
            on_view_lost();
            return 0;
        case WM_MOVE:
            // The web view is a child of this window, so it is told when the window moves.
            web_view_.notify_moved();
            return 0;
        case WM_DPICHANGED: {
            // Take the size and place the system suggests for the new scale; WM_SIZE refits.
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SETFOCUS:
            web_view_.focus();
            return 0;
        case WM_GETMINMAXINFO: {
            const SIZE minimum =
                outer_size(product::kWindowMinWidth, product::kWindowMinHeight, window_, menu_.bar != nullptr);
            // The minimum is in physical pixels of the current dpi, so it follows the window
            // between screens.
            reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {minimum.cx, minimum.cy};
            return 0;
        }
        case WM_COMMAND:
            // HIWORD 0 is a menu click and 1 an accelerator; control notifications are ignored.
            if (HIWORD(wparam) <= 1) on_menu_item(LOWORD(wparam));
            return 0;
        case WM_DESTROY:
            // The view is closed before window_ goes null, while its parent window still exists.
            web_view_.close();
            window_ = nullptr;
            // Closing the only window ends the application.
            if (quit_on_destroy_) PostQuitMessage(exit_status_);
            return 0;
        default:
            return DefWindowProcW(window_, message, wparam, lparam);
    }
}

void Win32Backend::on_menu_item(UINT id) {
    // Command ids start at kFirstMenuCommand: id kFirstMenuCommand + 2 selects items[2]; the first
    // test keeps the unsigned subtraction from wrapping.
    if (id < kFirstMenuCommand || id - kFirstMenuCommand >= menu_.items.size()) return;
    const MenuItem& item = menu_.items[id - kFirstMenuCommand];
    if (item.kind == MenuItem::Kind::Command) {
        if (on_command_) on_command_(item.id);
        return;
    }
    switch (item.action) {
        case StandardAction::About: {
            const std::wstring text = wide_from_utf8(std::string(product::kBrand) + " " + product::kVersion);
            MessageBoxW(window_, text.c_str(), wide_from_utf8(product::kBrand).c_str(), MB_OK | MB_ICONINFORMATION);
            return;
        }
        // Posting WM_CLOSE sends Exit through the same close handling as the title bar's close
        // button.
        case StandardAction::Exit: PostMessageW(window_, WM_CLOSE, 0, 0); return;
        default: press_in_page(item.action); return;
    }
}

// The edit items do what their shortcut does in the page: the keys are sent to it.
void Win32Backend::press_in_page(StandardAction action) {
    WORD key = 0;
    switch (action) {
        case StandardAction::Undo: key = 'Z'; break;
        case StandardAction::Redo: key = 'Y'; break;
        case StandardAction::Cut: key = 'X'; break;
        case StandardAction::Copy: key = 'C'; break;
        case StandardAction::Paste: key = 'V'; break;
        case StandardAction::SelectAll: key = 'A'; break;
        default: return;
    }
    // SendInput goes to whatever has the keyboard focus, so the page takes it first.
    web_view_.focus();
    // Ctrl down, key down, key up, Ctrl up: Copy presses Ctrl+C.
    INPUT inputs[4] = {};
    for (auto& input : inputs) input.type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = VK_CONTROL;
    inputs[1].ki.wVk = key;
    inputs[2].ki.wVk = key;
    inputs[2].ki.dwFlags = KEYEVENTF_KEYUP;
    inputs[3].ki.wVk = VK_CONTROL;
    inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, inputs, sizeof(INPUT));
}

// Keys pressed while the page has the focus never reach the window's accelerator table.
bool Win32Backend::on_page_key(UINT virtual_key) {
    if (menu_.accelerators == nullptr) return false;
    // GetKeyState sets the high bit, so the value is negative, while a key is down.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    // The first call, with no buffer, returns only the table's entry count; the second fills the
    // table.
    const int count = CopyAcceleratorTableW(menu_.accelerators, nullptr, 0);
    std::vector<ACCEL> table(static_cast<size_t>(count));
    CopyAcceleratorTableW(menu_.accelerators, table.data(), count);
    for (const ACCEL& accel : table) {
        // Modifiers must match exactly: Ctrl+Shift+Z does not fire a Ctrl+Z entry.
        if (accel.key == virtual_key && ((accel.fVirt & FCONTROL) != 0) == ctrl &&
            ((accel.fVirt & FSHIFT) != 0) == shift && ((accel.fVirt & FALT) != 0) == alt) {
            on_menu_item(accel.cmd);
            return true;
        }
    }
    return false;
}

void Win32Backend::answer_close(CloseAnswer answer) {
    if (close_messages_) close_messages_->page_answered(answer);
}

void Win32Backend::report_unsaved(bool unsaved) {
    if (close_messages_) close_messages_->page_reported_unsaved(unsaved);
}

Status Win32Backend::open_in_browser(FallbackReason reason, const std::string& detail) {
    // The fallback's reason is appended to the first usable crash log candidate, with standard
    // error also passed.
    append_log_entry(fallback_log_entry(reason, detail) + "\n", crash_log_candidates(shell_environment(), temp_folder()),
                     std::cerr);
    const bool opened = launch_browser();
    // The address with its key: the one the writer can open by hand.
    const auto notice = fallback_notice(choose_menu_language(process_env()), reason,
                                        address_with_token(url_, access_token_), opened);
    // The fallback window's actions: open the browser again, exit with status 0, or open a link
    // from the notice.
    return fallback_.show(notice, {[this] { launch_browser(); },
                                   [this] { request_exit(0); },
                                   [this](const std::string& link) {
                                       if (auto done = open_url(link); !done) std::cerr << "[quillora] " << done.error() << '\n';
                                   }});
}

bool Win32Backend::launch_browser() {
    const auto base = local_app_data(shell_environment());
    // The browser profile lives under local application data, or under the temporary folder
    // without one.
    const auto profile = edge_app_profile(base ? *base : temp_folder());
    const BrowserUsed used =
        open_app_in_browser(address_with_token(url_, access_token_), profile, system_browser_ops(), std::cerr);
    // The address without its key: a log is no place for it.
    std::cerr << "[quillora] the app is open in "
              << (used == BrowserUsed::Edge             ? "Microsoft Edge"
                  : used == BrowserUsed::DefaultBrowser ? "the default browser"
                                                        : "no browser")
              << ": " << url_ << '\n'
              << std::flush;
    return used != BrowserUsed::None;
}

// The view's browser process ended: the view cannot come back, the app goes on in a browser.
void Win32Backend::on_view_lost() {
    // Nothing to do when the window is already gone.
    if (window_ == nullptr) return;
    web_view_.close();
    quit_on_destroy_ = false;
    DestroyWindow(window_);
    window_ = nullptr;
    quit_on_destroy_ = true;
    close_messages_.reset();
    // When not even the fallback window can be shown, nothing is left on screen, so the app exits
    // with status 1.
    if (auto shown = open_in_browser(FallbackReason::WebViewFailed, "the web view's browser process ended"); !shown) {
        std::cerr << "[quillora] " << shown.error() << '\n';
        request_exit(1);
    }
}

void Win32Backend::show_page_reloaded_notice() {
    const std::string text = page_reloaded_notice(choose_menu_language(process_env()));
    if (dialogs_suppressed()) {
        std::cerr << "[quillora] (dialog) " << text << "\n" << std::flush;
        return;
    }
    MessageBoxW(window_, wide_from_utf8(text).c_str(), wide_from_utf8(product::kBrand).c_str(),
                MB_OK | MB_ICONINFORMATION);
}

bool Win32Backend::on_navigation(const std::string& url, bool user_initiated) {
    // Returning false stops the web view's navigation; OpenExternally hands the address to the
    // system instead.
    switch (decide_navigation(url, app_port_, user_initiated)) {
        case NavigationDecision::Allow:
            return true;
        case NavigationDecision::OpenExternally:
            if (auto opened = open_url(url); !opened) std::cerr << "[quillora] " << opened.error() << '\n';
            return false;
        case NavigationDecision::Drop:
            std::cerr << "[quillora] navigation refused: " << url << '\n';
            return false;
    }
    // Reached only with a value outside the enumeration's cases.
    return false;
}

void Win32Backend::on_page_message(const std::string& source, const std::string& message) {
    // A call may open a modal dialog, whose message loop must not run inside the web view's
    // event handler: the call is handled once the handler has returned.
    pending_calls_.emplace_back(source, message);
    PostMessageW(window_, kBridgeCallMessage, 0, 0);
}

void Win32Backend::run_pending_call() {
    if (pending_calls_.empty()) return;
    // Taken off the queue before dispatching, so a call that queues another does not see itself
    // again.
    auto [source, message] = std::move(pending_calls_.front());
    pending_calls_.pop_front();
    // The address of the page that posted the message, as the web view reports it.
    auto reply = dispatch_bridge_message(*this, product::kMainWindowLabel, source, message);
    // A reply is script run in the page.
    if (reply) evaluate_script(product::kMainWindowLabel, *reply);
}

void Win32Backend::evaluate_script(const std::string& window_label, const std::string& script) {
    // Only the main window has a page; other labels, and any script after the window is gone, are
    // dropped.
    if (window_label != product::kMainWindowLabel || window_ == nullptr) return;
    web_view_.execute_script(script);
}

void Win32Backend::show_error_box(const std::string& title, const std::string& text) {
    if (dialogs_suppressed()) {
        std::cerr << "[quillora] (dialog) " << title << "\n" << text << "\n" << std::flush;
        return;
    }
    // No owner window, so the box also shows when none exists; MB_SETFOREGROUND brings it to the
    // front.
    MessageBoxW(nullptr, wide_from_utf8(text).c_str(), wide_from_utf8(title).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// The other copy shows either its main window or, without a web view, the small window that
// sends the writer to the browser.
bool Win32Backend::bring_open_app_forward() {
    // Both classes count: another copy shows either its main window or its fallback window.
    const HWND other = open_app_window({kWindowClass, kFallbackWindowClass});
    if (other == nullptr) return false;
    bring_forward(other);
    return true;
}

Status Win32Backend::set_window_title(const std::string& title) {
    if (window_ == nullptr) return Failure{"窗口不存在：main"};
    SetWindowTextW(window_, wide_from_utf8(title).c_str());
    return {};
}

Status Win32Backend::toggle_maximize() {
    if (window_ == nullptr) return Failure{"窗口不存在：main"};
    ShowWindow(window_, IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
    return {};
}

std::string Win32Backend::window_title() {
    if (window_ == nullptr) return "";
    // One extra character for the terminator: a five-character title gets a six-character buffer,
    // and GetWindowTextW returns 5.
    std::wstring title(static_cast<size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
    title.resize(static_cast<size_t>(GetWindowTextW(window_, title.data(), static_cast<int>(title.size()))));
    return utf8_from_wide(title);
}

Status Win32Backend::open_url(const std::string& url) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide_from_utf8(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32.
    if (result <= 32) return Failure{"无法打开地址 " + url + "：" + error_text(GetLastError())};
    return {};
}

Result<std::vector<std::string>> Win32Backend::open_dialog(const OpenDialogOptions& options) {
    IFileOpenDialog* dialog = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog));
    if (FAILED(hr)) return Failure{"无法打开对话框：" + error_text(static_cast<unsigned long>(hr))};
    FILEOPENDIALOGOPTIONS flags = 0;
    dialog->GetOptions(&flags);
    // File-system items only, so SIGDN_FILESYSPATH below can give each one a path.
    flags |= FOS_FORCEFILESYSTEM;
    if (options.directory) flags |= FOS_PICKFOLDERS;
    if (options.multiple) flags |= FOS_ALLOWMULTISELECT;
    dialog->SetOptions(flags);
    if (!options.title.empty()) dialog->SetTitle(wide_from_utf8(options.title).c_str());
    if (!options.default_path.empty()) {
        IShellItem* folder = nullptr;
        // The default path opens as the starting folder; one that cannot be parsed is ignored.
        if (SUCCEEDED(SHCreateItemFromParsingName(wide_from_utf8(options.default_path).c_str(), nullptr,
                                                  IID_PPV_ARGS(&folder)))) {
            dialog->SetFolder(folder);
            folder->Release();
        }
    }
    std::vector<std::string> chosen;
    // Modal, owned by the main window (or by none once it is gone).
    hr = dialog->Show(window_);
    IShellItemArray* items = nullptr;
    if (SUCCEEDED(hr) && SUCCEEDED(dialog->GetResults(&items))) {
        DWORD count = 0;
        items->GetCount(&count);
        for (DWORD i = 0; i < count; ++i) {
            IShellItem* item = nullptr;
            wchar_t* path = nullptr;
            // Items whose path cannot be read are left out of the result.
            if (SUCCEEDED(items->GetItemAt(i, &item)) && SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                chosen.push_back(utf8_from_wide(path));
                CoTaskMemFree(path);
            }
            if (item != nullptr) item->Release();
        }
        items->Release();
    }
    dialog->Release();
    // Cancelling gives an empty list rather than a failure.
    if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return Failure{"无法打开对话框：" + error_text(static_cast<unsigned long>(hr))};
    }
    return chosen;
}

}  // namespace quillora::win32
