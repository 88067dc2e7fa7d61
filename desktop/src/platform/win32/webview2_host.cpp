#include "platform/win32/webview2_host.h"

#include <atomic>
#include <cstdio>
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
    Handler(const IID& iid, std::function<HRESULT(Args...)> fn) : iid_(iid), fn_(std::move(fn)) {}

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
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

private:
    IID iid_;
    std::function<HRESULT(Args...)> fn_;
    std::atomic<ULONG> refs_{1};
};

// Hands a new handler to `call` and drops our reference afterwards.
template <typename H, typename Call>
HRESULT with_handler(H* handler, Call call) {
    const HRESULT hr = call(handler);
    handler->Release();
    return hr;
}

std::string hresult_text(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return std::string(code) + " " + error_text(static_cast<unsigned long>(hr));
}

Failure webview_error(const std::string& what, HRESULT hr) {
    return Failure{"WebView2 error: " + what + ": " + hresult_text(hr), true};
}

std::string take_string(LPWSTR text) {
    if (text == nullptr) return {};
    std::string out = utf8_from_wide(text);
    CoTaskMemFree(text);
    return out;
}

}  // namespace

WebViewHost::~WebViewHost() { close(); }

void WebViewHost::close() {
    if (view_ != nullptr) view_->Release();
    view_ = nullptr;
    if (controller_ != nullptr) {
        controller_->Close();
        controller_->Release();
    }
    controller_ = nullptr;
}

Status WebViewHost::create(const EnvironmentLoader& environments, HWND parent, const std::wstring& user_data_folder,
                           const std::string& init_script, Callbacks callbacks) {
    callbacks_ = std::move(callbacks);
    // The two creation steps complete on this thread's message loop; pump it until both
    // have answered. The handlers may still be called after this function has given up
    // (the application ended meanwhile), so what they write lives on the heap, not here.
    struct Creation {
        bool done = false;
        bool abandoned = false;
        Status outcome;
        ICoreWebView2Controller* controller = nullptr;
    };
    auto state = std::make_shared<Creation>();
    using ControllerHandler =
        Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
    std::shared_ptr<ControllerHandler> on_controller(
        new ControllerHandler(kControllerCompletedHandler,
                              [state](HRESULT hr, ICoreWebView2Controller* controller) -> HRESULT {
                                  state->done = true;
                                  if (FAILED(hr) || controller == nullptr) {
                                      state->outcome = webview_error("creating the web view failed", hr);
                                      return S_OK;
                                  }
                                  if (state->abandoned) {
                                      controller->Close();
                                      return S_OK;
                                  }
                                  controller->AddRef();
                                  state->controller = controller;
                                  return S_OK;
                              }),
        [](ControllerHandler* h) { h->Release(); });
    auto on_environment = new Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                      ICoreWebView2Environment*>(
        kEnvironmentCompletedHandler,
        [state, on_controller, parent](HRESULT hr, ICoreWebView2Environment* environment) -> HRESULT {
            if (FAILED(hr) || environment == nullptr) {
                state->done = true;
                state->outcome = webview_error("creating the environment failed", hr);
                return S_OK;
            }
            if (state->abandoned) return S_OK;
            const HRESULT started = environment->CreateCoreWebView2Controller(parent, on_controller.get());
            if (FAILED(started)) {
                state->done = true;
                state->outcome = webview_error("creating the web view failed", started);
            }
            return S_OK;
        });
    const HRESULT started = environments.create(user_data_folder, on_environment);
    on_environment->Release();
    if (FAILED(started)) return webview_error("creating the environment failed", started);
    MSG msg{};
    while (!state->done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (!state->done) {
        state->abandoned = true;
        if (msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
        return Failure{"WebView2 error: the application ended while the web view was created", true};
    }
    if (!state->outcome) return state->outcome;
    controller_ = state->controller;
    state->controller = nullptr;
    if (controller_ != nullptr) controller_->get_CoreWebView2(&view_);
    if (view_ == nullptr) return Failure{"WebView2 error: the controller has no web view", true};

    EventRegistrationToken token{};
    with_handler(new Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                             ICoreWebView2WebMessageReceivedEventArgs*>(
                     kWebMessageReceivedHandler,
                     [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
                         LPWSTR source = nullptr;
                         LPWSTR text = nullptr;
                         args->get_Source(&source);
                         const HRESULT got = args->TryGetWebMessageAsString(&text);
                         const std::string page = take_string(source);
                         const std::string message = take_string(text);
                         if (SUCCEEDED(got) && callbacks_.on_message) callbacks_.on_message(page, message);
                         return S_OK;
                     }),
                 [&](auto* h) { return view_->add_WebMessageReceived(h, &token); });
    // The window never leaves the app: the shell decides every top-level navigation and every
    // request for a new window (which is never opened, as on Linux).
    with_handler(new Handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                             ICoreWebView2NavigationStartingEventArgs*>(
                     kNavigationStartingHandler,
                     [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                         LPWSTR uri = nullptr;
                         BOOL user = FALSE;
                         args->get_Uri(&uri);
                         args->get_IsUserInitiated(&user);
                         const std::string url = take_string(uri);
                         const bool go_on = callbacks_.on_navigation && callbacks_.on_navigation(url, user != FALSE);
                         if (!go_on) args->put_Cancel(TRUE);
                         return S_OK;
                     }),
                 [&](auto* h) { return view_->add_NavigationStarting(h, &token); });
    with_handler(new Handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                             ICoreWebView2NewWindowRequestedEventArgs*>(
                     kNewWindowRequestedHandler,
                     [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                         LPWSTR uri = nullptr;
                         BOOL user = FALSE;
                         args->get_Uri(&uri);
                         args->get_IsUserInitiated(&user);
                         const std::string url = take_string(uri);
                         if (callbacks_.on_navigation) callbacks_.on_navigation(url, user != FALSE);
                         return args->put_Handled(TRUE);
                     }),
                 [&](auto* h) { return view_->add_NewWindowRequested(h, &token); });
    with_handler(new Handler<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                             ICoreWebView2AcceleratorKeyPressedEventArgs*>(
                     kAcceleratorKeyPressedHandler,
                     [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
                         KeyEventKind kind = KeyUp;
                         UINT key = 0;
                         args->get_KeyEventKind(&kind);
                         args->get_VirtualKey(&key);
                         if (kind == KeyDown && callbacks_.on_key && callbacks_.on_key(key)) {
                             args->put_Handled(TRUE);
                         }
                         return S_OK;
                     }),
                 [&](auto* h) { return controller_->add_AcceleratorKeyPressed(h, &token); });

    const std::wstring script = wide_from_utf8(init_script);
    const HRESULT added = with_handler(
        new Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
            kAddScriptCompletedHandler, [](HRESULT, LPCWSTR) -> HRESULT { return S_OK; }),
        [&](auto* h) { return view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), h); });
    if (FAILED(added)) return webview_error("adding the page bridge failed", added);
    fit(parent);
    controller_->put_IsVisible(TRUE);
    return {};
}

void WebViewHost::navigate(const std::string& url) {
    if (view_ != nullptr) view_->Navigate(wide_from_utf8(url).c_str());
}

void WebViewHost::execute_script(const std::string& script) {
    if (view_ == nullptr) return;
    // Nothing is awaited and an evaluation error is dropped.
    with_handler(new Handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
                     kExecuteScriptCompletedHandler, [](HRESULT, LPCWSTR) -> HRESULT { return S_OK; }),
                 [&](auto* h) { return view_->ExecuteScript(wide_from_utf8(script).c_str(), h); });
}

void WebViewHost::fit(HWND parent) {
    if (controller_ == nullptr) return;
    RECT bounds{};
    GetClientRect(parent, &bounds);
    controller_->put_Bounds(bounds);
}

void WebViewHost::notify_moved() {
    if (controller_ != nullptr) controller_->NotifyParentWindowPositionChanged();
}

void WebViewHost::focus() {
    if (controller_ != nullptr) controller_->MoveFocus(Programmatic);
}

}  // namespace quillora::win32
