/*
 * Hosts a WebView2 view inside a parent window. create starts the environment and then the
 * controller asynchronously and pumps this thread's message loop until both answer or a deadline
 * passes. configure then takes the view, restricts its settings, registers the policy, bridge,
 * process and key handlers and adds the page's start-up script. Every runtime callback is a
 * Handler whose Invoke forwards to a lambda, and those lambdas reach the shell through callbacks_,
 * which create stores before anything is registered. controller_ and view_ each hold one
 * reference; close drops both, and the other methods do nothing while they are null.
 */
#include "platform/win32/webview2_host.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>

#include "platform/win32/win_error.h"
#include "shell/wide_text.h"

namespace quillora::win32 {
namespace {

using namespace webview2;

// A COM object of ours whose Invoke forwards to a function.
template <typename Interface, typename... Args>
class Handler final : public Interface {
public:
    // iid_ is the one id besides IUnknown that QueryInterface accepts. Each handler kind passes
    // its own from webview2_api.h.
    Handler(const IID& iid, std::function<HRESULT(Args...)> fn) : iid_(iid), fn_(std::move(fn)) {}

    // The requested id must be IUnknown or iid_; either hands out the same pointer with a new
    // reference. Any other id clears *out and returns E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is atomic because the runtime may add and drop references on other threads.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // The object deletes itself when the last reference goes. After that point the returned value
    // is the only thing that may be touched.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // The runtime's arguments pass straight to the stored function, and its HRESULT goes back to
    // the runtime.
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

private:
    IID iid_;
    std::function<HRESULT(Args...)> fn_;
    // Starts at 1 for the creator. That reference must be dropped by with_handler, by Release, or
    // by the shared_ptr deleter in create.
    std::atomic<ULONG> refs_{1};
};

// Hands a new handler to `call` and drops our reference afterwards.
template <typename H, typename Call>
HRESULT with_handler(H* handler, Call call) {
    // The runtime takes its own reference if it keeps the handler. Releasing ours afterwards
    // leaves the runtime as sole owner, or deletes a handler the runtime never kept.
    const HRESULT hr = call(handler);
    handler->Release();
    return hr;
}

// Produces, for example, "0x00000005" followed by the system's text for the code. The %08lX format
// always pads to eight hex digits.
std::string hresult_text(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return std::string(code) + " " + error_text(static_cast<unsigned long>(hr));
}

// Every WebView2 failure shares this prefix and the HRESULT text.
Failure webview_error(const std::string& what, HRESULT hr) {
    return Failure{"WebView2 error: " + what + ": " + hresult_text(hr), true};
}

// A failed registration or setting: the view would not be what the shell relies on.
Status checked(const char* what, HRESULT hr) {
    // A successful HRESULT gives an empty, successful Status, so a caller can chain these checks
    // with if (set).
    if (FAILED(hr)) return webview_error(what, hr);
    return {};
}

// GetKeyState sets the high bit while the key is down, which makes the SHORT negative.
bool pressed(int key) { return GetKeyState(key) < 0; }

// A null string gives an empty result. Otherwise the runtime's allocation is converted and then
// freed with CoTaskMemFree, so the caller must not free it again.
std::string take_string(LPWSTR text) {
    if (text == nullptr) return {};
    std::string out = utf8_from_wide(text);
    CoTaskMemFree(text);
    return out;
}

}  // namespace

bool is_browser_key(UINT key, bool ctrl, bool shift, bool alt) {
    if (alt) return false;
    switch (key) {
        case VK_F5:   // reload
        case VK_F3:   // find again
        case VK_F12:  // developer tools
        case VK_F7:   // caret browsing
        case VK_BROWSER_BACK:
        case VK_BROWSER_FORWARD:
        case VK_BROWSER_REFRESH:
        case VK_BROWSER_STOP:
        case VK_BROWSER_SEARCH:
        case VK_BROWSER_FAVORITES:
        case VK_BROWSER_HOME:
            return true;
        default: break;
    }
    // Past the unmodified keys, a match requires Ctrl.
    if (!ctrl) return false;
    switch (key) {
        case 'R':  // reload
        case 'P':  // print
        case 'F':  // find
        case 'G':  // find again
        case 'U':  // view source
            return true;
        case 'I':  // developer tools
        case 'J':
        case 'C':
            return shift;
        default: return false;
    }
}

// Destruction releases the view and closes the controller through the same path as a failed setup.
WebViewHost::~WebViewHost() { close(); }

// The view is released before the controller that owns it is closed. Both pointers are nulled, so
// a second call does nothing.
void WebViewHost::close() {
    if (view_ != nullptr) view_->Release();
    view_ = nullptr;
    if (controller_ != nullptr) {
        controller_->Close();
        controller_->Release();
    }
    controller_ = nullptr;
}

// Returns only once the view is set up and visible or creation has failed. Any failure after the
// controller exists leaves the host closed.
Status WebViewHost::create(const EnvironmentLoader& environments, HWND parent, const std::wstring& user_data_folder,
                           const std::string& init_script, Callbacks callbacks, Options options) {
    // Stored first because the handlers registered in configure read callbacks_.
    callbacks_ = std::move(callbacks);
    // The two creation steps complete on this thread's message loop; pump it until both
    // have answered or the deadline passed. The handlers may still be called after this
    // function has given up, so what they write lives on the heap, not here.
    struct Creation {
        // Set by whichever handler reaches a final answer, and the pump loop waits for it.
        bool done = false;
        // Set when create gives up, so that late handlers neither record results nor keep a
        // controller.
        bool abandoned = false;
        // Starts out successful and is overwritten only by a failure.
        Status outcome;
        // Holds an AddRef'd controller until create takes it over.
        ICoreWebView2Controller* controller = nullptr;
    };
    // Shared with both handlers, so it outlives this call if the runtime answers late.
    auto state = std::make_shared<Creation>();
    using ControllerHandler =
        Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
    // Our one reference is dropped by the deleter when the last copy of this pointer goes. The
    // environment handler's lambda holds a copy, which keeps the controller handler alive as long
    // as that handler lives.
    std::shared_ptr<ControllerHandler> on_controller(
        new ControllerHandler(kControllerCompletedHandler,
                              [state](HRESULT hr, ICoreWebView2Controller* controller) -> HRESULT {
                                  // A controller that arrives after a timeout or quit is closed.
                                  // It is not kept and the host stays empty.
                                  if (state->abandoned) {
                                      // Too late: the window it was made for is gone.
                                      if (controller != nullptr) controller->Close();
                                      return S_OK;
                                  }
                                  state->done = true;
                                  if (FAILED(hr) || controller == nullptr) {
                                      state->outcome = webview_error("creating the web view failed", FAILED(hr) ? hr : E_POINTER);
                                      return S_OK;
                                  }
                                  // The runtime does not give the handler a reference of its own,
                                  // so one is taken before the pointer is stored.
                                  controller->AddRef();
                                  state->controller = controller;
                                  return S_OK;
                              }),
        [](ControllerHandler* h) { h->Release(); });
    // The environment step leads into the controller step: on success it asks the environment for
    // a controller parented to parent.
    auto on_environment = new Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                      ICoreWebView2Environment*>(
        kEnvironmentCompletedHandler,
        [state, on_controller, parent](HRESULT hr, ICoreWebView2Environment* environment) -> HRESULT {
            // The creation was given up, so no controller is requested for it.
            if (state->abandoned) return S_OK;
            if (FAILED(hr) || environment == nullptr) {
                state->done = true;
                state->outcome = webview_error("creating the environment failed", FAILED(hr) ? hr : E_POINTER);
                return S_OK;
            }
            // On success, done stays false until the controller handler answers.
            const HRESULT started = environment->CreateCoreWebView2Controller(parent, on_controller.get());
            if (FAILED(started)) {
                state->done = true;
                state->outcome = webview_error("creating the web view failed", started);
            }
            return S_OK;
        });
    // Our reference to the environment handler is released right after the call. From then on, the
    // runtime's reference alone keeps it alive.
    const HRESULT started = environments.create(user_data_folder, on_environment);
    on_environment->Release();
    if (FAILED(started)) {
        // Marked abandoned in case the runtime still calls the handler despite the failed start.
        state->abandoned = true;
        return webview_error("creating the environment failed", started);
    }

    // The deadline bounds both creation steps together, not each step alone.
    const auto deadline = std::chrono::steady_clock::now() + options.deadline;
    while (!state->done) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            state->abandoned = true;
            return Failure{"WebView2 error: the web view was not ready within " +
                               std::to_string(options.deadline.count() / 1000) + " s",
                           true};
        }
        // One extra millisecond keeps a sub-millisecond remainder from truncating to a zero wait.
        // With 0.4 ms left, the cast gives 0 and the wait becomes 1 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        // Wakes when messages arrive or the time runs out. MWMO_INPUTAVAILABLE also wakes it for
        // input that is already queued.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg{};
        while (!state->done && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is posted again so that the application's own loop still sees it and ends.
            if (msg.message == WM_QUIT) {
                state->abandoned = true;
                PostQuitMessage(static_cast<int>(msg.wParam));
                return Failure{"WebView2 error: the application ended while the web view was created", true};
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // A failure recorded by either handler ends creation here, and no controller is kept.
    if (!state->outcome) return state->outcome;
    // Ownership of the reference moves from the shared state to controller_.
    controller_ = state->controller;
    state->controller = nullptr;
    // If configure fails, close releases whatever it set up before the failure is returned.
    if (auto configured = configure(init_script, options); !configured) {
        close();
        return configured;
    }
    // The view is sized to the parent's client area before it is shown.
    fit(parent);
    if (auto shown = checked("showing the web view failed", controller_->put_IsVisible(TRUE)); !shown) {
        close();
        return shown;
    }
    return {};
}

// Each step returns at its first failure. The caller then closes the host, which drops view_ even
// if it was set here.
Status WebViewHost::configure(const std::string& init_script, const Options& options) {
    // get_CoreWebView2 hands back a reference, which view_ keeps until close.
    if (const HRESULT hr = controller_->get_CoreWebView2(&view_); FAILED(hr) || view_ == nullptr) {
        return webview_error("the controller has no web view", FAILED(hr) ? hr : E_POINTER);
    }

    ICoreWebView2Settings* settings = nullptr;
    if (const HRESULT hr = view_->get_Settings(&settings); FAILED(hr) || settings == nullptr) {
        return webview_error("reading the settings failed", FAILED(hr) ? hr : E_POINTER);
    }
    // The page has no use for host objects, the browser's status bar or, in a shipped build,
    // the developer tools.
    Status set = checked("turning off host objects failed", settings->put_AreHostObjectsAllowed(FALSE));
    // Each setting runs only while every earlier one succeeded, so set holds the first failure.
    if (set) set = checked("setting the developer tools failed", settings->put_AreDevToolsEnabled(options.developer_tools));
    if (set) set = checked("turning off the status bar failed", settings->put_IsStatusBarEnabled(FALSE));
    // The browser's own reload, print and find keys: off where the runtime knows the setting,
    // else the key handler below keeps them from the browser.
    ICoreWebView2Settings3* settings3 = nullptr;
    // Only runtimes that answer for Settings3 can switch their own keys off.
    if (set && SUCCEEDED(settings->QueryInterface(kSettings3, reinterpret_cast<void**>(&settings3))) &&
        settings3 != nullptr) {
        set = checked("turning off the browser keys failed", settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE));
        settings3->Release();
        // The runtime switched its keys off, so the key handler does not filter them.
        filter_browser_keys_ = false;
    } else {
        // Also taken when an earlier setting failed. That failure is returned below anyway.
        filter_browser_keys_ = true;
    }
    settings->Release();
    if (!set) return set;

    // One token is shared by every registration, and its value is not read afterwards.
    EventRegistrationToken token{};
    // The window never leaves the app: the shell decides every top-level navigation, every
    // frame's navigation and every request for a new window (which is never opened). Without
    // these the view is not used at all.
    Status registered = checked(
        "registering the navigation policy failed",
        with_handler(new Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                 ICoreWebView2NavigationStartingEventArgs*>(
                         kNavigationStartingHandler,
                         [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                             LPWSTR uri = nullptr;
                             BOOL user = FALSE;
                             args->get_Uri(&uri);
                             args->get_IsUserInitiated(&user);
                             const std::string url = take_string(uri);
                             // Without an on_navigation callback, every navigation is cancelled.
                             const bool go_on = callbacks_.on_navigation && callbacks_.on_navigation(url, user != FALSE);
                             if (!go_on) return args->put_Cancel(TRUE);
                             // The navigation goes ahead, so the current page is about to be
                             // replaced.
                             if (callbacks_.on_page_lost) callbacks_.on_page_lost();
                             return S_OK;
                         }),
                     [&](auto* h) { return view_->add_NavigationStarting(h, &token); }));
    if (!registered) return registered;
    registered = checked(
        "registering the frame navigation policy failed",
        with_handler(new Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                 ICoreWebView2NavigationStartingEventArgs*>(
                         kNavigationStartingHandler,
                         [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                             LPWSTR uri = nullptr;
                             args->get_Uri(&uri);
                             const std::string url = take_string(uri);
                             // A frame never opens anything outside: only the app's own pages.
                             const bool go_on = callbacks_.on_navigation && callbacks_.on_navigation(url, false);
                             // A frame's navigation is approved by the same callback, always as if
                             // not started by the user.
                             return go_on ? S_OK : args->put_Cancel(TRUE);
                         }),
                     [&](auto* h) { return view_->add_FrameNavigationStarting(h, &token); }));
    if (!registered) return registered;
    registered = checked(
        "registering the new-window policy failed",
        with_handler(new Handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                 ICoreWebView2NewWindowRequestedEventArgs*>(
                         kNewWindowRequestedHandler,
                         [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                             LPWSTR uri = nullptr;
                             BOOL user = FALSE;
                             args->get_Uri(&uri);
                             args->get_IsUserInitiated(&user);
                             const std::string url = take_string(uri);
                             // The shell learns of the requested URL, but its answer is ignored.
                             if (callbacks_.on_navigation) callbacks_.on_navigation(url, user != FALSE);
                             // Marking the request handled keeps the runtime from opening any
                             // window.
                             return args->put_Handled(TRUE);
                         }),
                     [&](auto* h) { return view_->add_NewWindowRequested(h, &token); }));
    if (!registered) return registered;
    registered = checked(
        "registering the page bridge failed",
        with_handler(new Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                 ICoreWebView2WebMessageReceivedEventArgs*>(
                         kWebMessageReceivedHandler,
                         [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
                             LPWSTR source = nullptr;
                             LPWSTR text = nullptr;
                             args->get_Source(&source);
                             // Only string messages pass. A JSON object or number fails here and
                             // is dropped, but both strings are still freed.
                             const HRESULT got = args->TryGetWebMessageAsString(&text);
                             const std::string page = take_string(source);
                             const std::string message = take_string(text);
                             // The sending page's URL goes with the message, so the shell can tell
                             // which page sent it.
                             if (SUCCEEDED(got) && callbacks_.on_message) callbacks_.on_message(page, message);
                             return S_OK;
                         }),
                     [&](auto* h) { return view_->add_WebMessageReceived(h, &token); }));
    if (!registered) return registered;
    registered = checked(
        "registering the process watch failed",
        with_handler(new Handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                                 ICoreWebView2ProcessFailedEventArgs*>(
                         kProcessFailedHandler,
                         [this](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
                             ProcessFailedKind kind = BrowserProcessExited;
                             // When the kind cannot be read, the event is ignored.
                             if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
                             if (kind == RenderProcessExited) {
                                 // The page is gone; the view shows an error page. Its unsaved
                                 // text is in the service and comes back with the reload.
                                 std::cerr << "[quillora] the page's process ended; reloading\n";
                                 // The lost, reload and reloaded steps run in this order, so the
                                 // shell sees the page leave before the reload is requested.
                                 if (callbacks_.on_page_lost) callbacks_.on_page_lost();
                                 if (sender != nullptr) sender->Reload();
                                 if (callbacks_.on_page_reloaded) callbacks_.on_page_reloaded();
                             } else if (kind == BrowserProcessExited) {
                                 std::cerr << "[quillora] the web view's browser process ended\n";
                                 if (callbacks_.on_view_lost) callbacks_.on_view_lost();
                             } else {
                                 std::cerr << "[quillora] a web view process failed (kind " << int(kind) << ")\n";
                             }
                             return S_OK;
                         }),
                     [&](auto* h) { return view_->add_ProcessFailed(h, &token); }));
    if (!registered) return registered;
    registered = checked(
        "registering the key handler failed",
        with_handler(new Handler<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                                 ICoreWebView2AcceleratorKeyPressedEventArgs*>(
                         kAcceleratorKeyPressedHandler,
                         [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
                             KeyEventKind kind = KeyUp;
                             UINT key = 0;
                             args->get_KeyEventKind(&kind);
                             args->get_VirtualKey(&key);
                             // Only KeyDown is handled. Key-up events and Alt-modified system keys
                             // pass through untouched.
                             if (kind != KeyDown) return S_OK;
                             // The filter applies only when Settings3 was unavailable. Such
                             // browser keys are swallowed before the shell sees them.
                             if (filter_browser_keys_ &&
                                 is_browser_key(key, pressed(VK_CONTROL), pressed(VK_SHIFT), pressed(VK_MENU))) {
                                 return args->put_Handled(TRUE);
                             }
                             // A key counts as consumed only when the shell's callback returns
                             // true.
                             if (callbacks_.on_key && callbacks_.on_key(key)) args->put_Handled(TRUE);
                             return S_OK;
                         }),
                     [&](auto* h) { return controller_->add_AcceleratorKeyPressed(h, &token); }));
    if (!registered) return registered;

    // The start-up script is added after the handlers are in place, and the page bridge lives in
    // it.
    const std::wstring script = wide_from_utf8(init_script);
    return checked("adding the page bridge failed",
                   with_handler(new Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                            HRESULT, LPCWSTR>(kAddScriptCompletedHandler,
                                                              [](HRESULT, LPCWSTR) -> HRESULT { return S_OK; }),
                                [&](auto* h) { return view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), h); }));
}

// Nothing happens before creation succeeds. The navigation handler still decides whether the URL
// loads.
void WebViewHost::navigate(const std::string& url) {
    if (view_ != nullptr) view_->Navigate(wide_from_utf8(url).c_str());
}

// The script is converted inside the lambda and stays alive until ExecuteScript returns.
void WebViewHost::execute_script(const std::string& script) {
    if (view_ == nullptr) return;
    // Nothing is awaited and an evaluation error is dropped.
    with_handler(new Handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
                     kExecuteScriptCompletedHandler, [](HRESULT, LPCWSTR) -> HRESULT { return S_OK; }),
                 [&](auto* h) { return view_->ExecuteScript(wide_from_utf8(script).c_str(), h); });
}

// GetClientRect gives the client area with its origin at 0,0, which fills the parent window.
void WebViewHost::fit(HWND parent) {
    if (controller_ == nullptr) return;
    RECT bounds{};
    GetClientRect(parent, &bounds);
    // The HRESULT is not checked, so a failed resize goes unreported.
    controller_->put_Bounds(bounds);
}

// Does nothing until a controller exists.
void WebViewHost::notify_moved() {
    if (controller_ != nullptr) controller_->NotifyParentWindowPositionChanged();
}

// Moves keyboard focus into the view as a programmatic move.
void WebViewHost::focus() {
    if (controller_ != nullptr) controller_->MoveFocus(Programmatic);
}

}  // namespace quillora::win32
