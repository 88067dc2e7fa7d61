// Stands in for both the runtime's EmbeddedBrowserWebView.dll and Microsoft's
// WebView2Loader.dll in the tests: our own DLL exporting the two creation entry points, with
// fake environment, controller, view and settings objects written against the shell's own
// declarations. QUILLORA_FAKE_WEBVIEW2_MODE picks the behaviour:
//   (unset)            the environment's creation fails with 0x8007FA4E
//   hang               nothing ever answers
//   fail-controller    the environment is made, the controller fails
//   reject:<method>    that registration or setting call fails with E_ACCESSDENIED
//   no-settings3       an older runtime without ICoreWebView2Settings3
//   ok                 everything works
//   crash-render       as ok, then the page's process ends once after the first navigation
//   lose-browser       as ok, then the view's browser process ends after the first navigation
// Calls are appended to the file QUILLORA_FAKE_WEBVIEW2_LOG names, one per line.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/webview2_api.h"

using namespace quillora::webview2;

namespace {

// Passed to the environment creation handler when QUILLORA_FAKE_WEBVIEW2_MODE is empty or unset.
constexpr HRESULT kFakeResult = static_cast<HRESULT>(0x8007FA4E);

// On success GetEnvironmentVariableW returns the length without the null. When the buffer is too
// small it returns the size needed. An unset variable (0) and a value of 2048 or more characters
// both give an empty string.
std::wstring env(const wchar_t* name) {
    wchar_t buffer[2048] = {};
    const DWORD n = GetEnvironmentVariableW(name, buffer, 2048);
    return n > 0 && n < 2048 ? std::wstring(buffer, n) : std::wstring();
}

// Read again on every call, so the mode can change between creations while the DLL stays loaded.
std::wstring mode() { return env(L"QUILLORA_FAKE_WEBVIEW2_MODE"); }

// The log is opened, appended to and closed on every call, so each line is on disk before the next
// call. Without a log file name the line is dropped.
void record(const std::wstring& line) {
    const std::wstring file = env(L"QUILLORA_FAKE_WEBVIEW2_LOG");
    if (file.empty()) return;
    FILE* out = _wfopen(file.c_str(), L"ab");
    if (out == nullptr) return;
    const int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8.data(), n, nullptr, nullptr);
    std::fputs((utf8 + "\n").c_str(), out);
    std::fclose(out);
}

// The answer of a registration or setting call named `method`.
HRESULT call(const wchar_t* method) {
    // Every registration or setting call is logged by name first, and only the call named by
    // reject:<method> fails. E.g. the mode reject:add_WebMessageReceived makes just
    // add_WebMessageReceived return E_ACCESSDENIED.
    record(method);
    return mode() == std::wstring(L"reject:") + method ? E_ACCESSDENIED : S_OK;
}

// Supplies the IUnknown part of every object here. The count starts at 1, owned by the creator,
// and the object is deleted through the virtual destructor when it drops to 0. No further
// interface is handed out unless a derived type overrides QueryInterface.
template <typename I>
struct Counted : I {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        if (out != nullptr) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // The new count is saved before a possible delete, because refs cannot be read once the object
    // is gone.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs;
        if (left == 0) delete this;
        return left;
    }
    virtual ~Counted() = default;
    ULONG refs = 1;
};

// The shell's declarations give these methods two void* parameters, so one macro can override each
// of them with an E_NOTIMPL body.
#define FAKE_UNUSED(name) \
    HRESULT STDMETHODCALLTYPE name(void*, void*) override { return E_NOTIMPL; }

// Each implemented put_ method logs the value it received and then its name through call. The log
// thus shows what was set and which call a reject mode hit.
struct FakeSettings final : Counted<ICoreWebView2Settings3> {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Hands out only Settings3, adding a reference for the caller. In no-settings3 mode it is
        // refused.
        if (IsEqualIID(iid, kSettings3) && mode() != L"no-settings3") {
            record(L"QueryInterface Settings3");
            AddRef();
            *out = static_cast<ICoreWebView2Settings3*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override {
        record(L"put_IsStatusBarEnabled " + std::to_wstring(v));
        return call(L"put_IsStatusBarEnabled");
    }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override {
        record(L"put_AreDevToolsEnabled " + std::to_wstring(v));
        return call(L"put_AreDevToolsEnabled");
    }
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override {
        record(L"put_AreHostObjectsAllowed " + std::to_wstring(v));
        return call(L"put_AreHostObjectsAllowed");
    }
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override {
        record(L"put_AreBrowserAcceleratorKeysEnabled " + std::to_wstring(v));
        return call(L"put_AreBrowserAcceleratorKeysEnabled");
    }
};

// Carries the kind passed to the ProcessFailed handler when a failure is simulated.
struct FakeFailedArgs final : Counted<ICoreWebView2ProcessFailedEventArgs> {
    explicit FakeFailedArgs(ProcessFailedKind k) : kind(k) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* out) override {
        *out = kind;
        return S_OK;
    }
    ProcessFailedKind kind;
};

// Keeps its own reference to the registered ProcessFailed handler, released in the destructor, and
// uses it to simulate one failure after the first navigation.
struct FakeView final : Counted<ICoreWebView2> {
    ~FakeView() override {
        if (process_failed != nullptr) process_failed->Release();
    }
    // Each call returns a new settings object whose starting reference belongs to the caller.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
        record(L"get_Settings");
        *out = new FakeSettings();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        record(std::wstring(L"Navigate ") + uri);
        // Fires at most once per view, and only when a ProcessFailed handler was registered and
        // the mode is crash-render or lose-browser.
        if (!navigated && process_failed != nullptr && (mode() == L"crash-render" || mode() == L"lose-browser")) {
            navigated = true;
            // Later, from the message loop, as the runtime would.
            SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
                KillTimer(nullptr, id);
                // Without captures, the callback reaches the view through current. The
                // controller's destructor clears current, so a view destroyed before the timer
                // fires is skipped.
                if (current == nullptr) return;
                // crash-render reports RenderProcessExited and lose-browser BrowserProcessExited.
                // The args start with one reference, which is dropped once the handler returns.
                auto* args = new FakeFailedArgs(mode() == L"crash-render" ? RenderProcessExited : BrowserProcessExited);
                current->process_failed->Invoke(current, args);
                args->Release();
            });
        }
        return S_OK;
    }
    FAKE_UNUSED(NavigateToString)
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                     EventRegistrationToken*) override {
        return call(L"add_NavigationStarting");
    }
    FAKE_UNUSED(remove_NavigationStarting)
    FAKE_UNUSED(add_ContentLoading)
    FAKE_UNUSED(remove_ContentLoading)
    FAKE_UNUSED(add_SourceChanged)
    FAKE_UNUSED(remove_SourceChanged)
    FAKE_UNUSED(add_HistoryChanged)
    FAKE_UNUSED(remove_HistoryChanged)
    FAKE_UNUSED(add_NavigationCompleted)
    FAKE_UNUSED(remove_NavigationCompleted)
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                          EventRegistrationToken*) override {
        return call(L"add_FrameNavigationStarting");
    }
    FAKE_UNUSED(remove_FrameNavigationStarting)
    FAKE_UNUSED(add_FrameNavigationCompleted)
    FAKE_UNUSED(remove_FrameNavigationCompleted)
    FAKE_UNUSED(add_ScriptDialogOpening)
    FAKE_UNUSED(remove_ScriptDialogOpening)
    FAKE_UNUSED(add_PermissionRequested)
    FAKE_UNUSED(remove_PermissionRequested)
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken*) override {
        // The handler is kept only when registration succeeds, so under reject:add_ProcessFailed
        // no failure can be simulated.
        const HRESULT hr = call(L"add_ProcessFailed");
        if (hr == S_OK) {
            handler->AddRef();
            process_failed = handler;
        }
        return hr;
    }
    FAKE_UNUSED(remove_ProcessFailed)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
        return call(L"AddScriptToExecuteOnDocumentCreated");
    }
    FAKE_UNUSED(RemoveScriptToExecuteOnDocumentCreated)
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*) override {
        // Returns success without running anything or calling the completion handler.
        return S_OK;
    }
    FAKE_UNUSED(CapturePreview)
    HRESULT STDMETHODCALLTYPE Reload() override {
        record(L"Reload");
        return S_OK;
    }
    FAKE_UNUSED(PostWebMessageAsJson)
    FAKE_UNUSED(PostWebMessageAsString)
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
                                                     EventRegistrationToken*) override {
        return call(L"add_WebMessageReceived");
    }
    FAKE_UNUSED(remove_WebMessageReceived)
    FAKE_UNUSED(CallDevToolsProtocolMethod)
    FAKE_UNUSED(get_BrowserProcessId)
    FAKE_UNUSED(get_CanGoBack)
    FAKE_UNUSED(get_CanGoForward)
    FAKE_UNUSED(GoBack)
    FAKE_UNUSED(GoForward)
    FAKE_UNUSED(GetDevToolsProtocolEventReceiver)
    FAKE_UNUSED(Stop)
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
        return call(L"add_NewWindowRequested");
    }

    static FakeView* current;
    ICoreWebView2ProcessFailedEventHandler* process_failed = nullptr;
    bool navigated = false;
};
// Shared by all objects in the DLL, so only the most recently created controller's view can
// receive a simulated failure.
FakeView* FakeView::current = nullptr;

struct FakeController final : Counted<ICoreWebView2Controller> {
    // The controller owns the view's first reference and makes it the current view.
    FakeController() {
        view = new FakeView();
        FakeView::current = view;
    }
    // current is cleared only if it still points at this view, since a later controller may have
    // replaced it.
    ~FakeController() override {
        if (FakeView::current == view) FakeView::current = nullptr;
        view->Release();
    }
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
        record(L"put_IsVisible " + std::to_wstring(v));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return S_OK; }
    FAKE_UNUSED(get_ZoomFactor)
    FAKE_UNUSED(put_ZoomFactor)
    FAKE_UNUSED(add_ZoomFactorChanged)
    FAKE_UNUSED(remove_ZoomFactorChanged)
    FAKE_UNUSED(SetBoundsAndZoomFactor)
    HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason) override { return S_OK; }
    FAKE_UNUSED(add_MoveFocusRequested)
    FAKE_UNUSED(remove_MoveFocusRequested)
    FAKE_UNUSED(add_GotFocus)
    FAKE_UNUSED(remove_GotFocus)
    FAKE_UNUSED(add_LostFocus)
    FAKE_UNUSED(remove_LostFocus)
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler*,
                                                        EventRegistrationToken*) override {
        return call(L"add_AcceleratorKeyPressed");
    }
    FAKE_UNUSED(remove_AcceleratorKeyPressed)
    FAKE_UNUSED(get_ParentWindow)
    FAKE_UNUSED(put_ParentWindow)
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override {
        record(L"Close");
        return S_OK;
    }
    // Adds a reference for the caller, so the view lives while either the controller or the caller
    // holds it.
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
        view->AddRef();
        *out = view;
        return S_OK;
    }
    FakeView* view;
};

struct FakeEnvironment final : Counted<ICoreWebView2Environment> {
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        record(L"CreateCoreWebView2Controller");
        // The call still returns S_OK; the failure reaches the shell only through the handler's
        // result, before this method returns.
        if (mode() == L"fail-controller") {
            handler->Invoke(E_FAIL, nullptr);
            return S_OK;
        }
        auto* controller = new FakeController();
        handler->Invoke(S_OK, controller);
        // Drops the creator's reference after the handler has run. The controller survives only if
        // the handler took a reference of its own.
        controller->Release();
        return S_OK;
    }
};

// Serves both exports. It stores the entry description and the data folder in the process
// environment, logs the creation, and then answers according to the mode.
HRESULT answer(const wchar_t* entry, PCWSTR user_data_folder,
               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    SetEnvironmentVariableW(L"QUILLORA_FAKE_WEBVIEW2_ENTRY", entry);
    SetEnvironmentVariableW(L"QUILLORA_FAKE_WEBVIEW2_FOLDER", user_data_folder ? user_data_folder : L"(none)");
    record(std::wstring(L"create ") + entry);
    // Checked after recording, so a call without a handler still appears in the log.
    if (handler == nullptr) return E_POINTER;
    const std::wstring how = mode();
    // An unset mode and an empty one land here alike, since env returns an empty string for both.
    if (how.empty()) {
        handler->Invoke(kFakeResult, nullptr);
    } else if (how == L"hang") {
        // The reference is taken and never released, so the handler stays alive but is never
        // invoked.
        handler->AddRef();  // kept, never answered
    } else {
        // Every other mode, including unrecognised ones, gets a working environment.
        // fail-controller and the later modes take effect further on.
        auto* environment = new FakeEnvironment();
        handler->Invoke(S_OK, environment);
        environment->Release();
    }
    return S_OK;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_kind, PCWSTR user_data_folder, IUnknown*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Both arguments are written as numbers, e.g. check_running_instance true and runtime_kind 0
    // give "runtime 1 0".
    const std::wstring entry = L"runtime " + std::to_wstring(check_running_instance) + L" " + std::to_wstring(runtime_kind);
    return answer(entry.c_str(), user_data_folder, handler);
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, IUnknown*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Tells a call without a browser folder from one that names a folder, without recording the
    // folder itself.
    return answer(browser_folder == nullptr ? L"loader" : L"loader with a browser folder", user_data_folder, handler);
}
