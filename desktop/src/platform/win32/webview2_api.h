#pragma once
// The part of the WebView2 COM interface that the shell uses, declared by us from Microsoft's
// published interface descriptions (WebView2.idl). Interfaces are listed with every method in
// its published order, because a COM call goes by position in the table; the methods the
// shell never calls keep their place with loose parameter types.
#include <objbase.h>
#include <windows.h>

namespace quillora::webview2 {

struct EventRegistrationToken {
    __int64 value;
};

enum KeyEventKind { KeyDown = 0, KeyUp = 1, SystemKeyDown = 2, SystemKeyUp = 3 };
enum MoveFocusReason { Programmatic = 0 };

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;

#define QUILLORA_WV2_UNUSED(name) virtual HRESULT STDMETHODCALLTYPE name(void*, void*) = 0

// Handlers: objects of ours that the runtime calls back.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment* result) = 0;
};
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller* result) = 0;
};
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR result_as_json) = 0;
};
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR id) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;
    // GetDeferral and get_WindowFeatures follow; the shell does not call them.
};
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(void** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;
};
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(KeyEventKind* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(void* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};
struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};

struct ICoreWebView2Environment : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // CreateWebResourceResponse, get_BrowserVersionString, add/remove_NewBrowserVersionAvailable
    // follow; the shell does not call them.
};

struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    QUILLORA_WV2_UNUSED(get_ZoomFactor);
    QUILLORA_WV2_UNUSED(put_ZoomFactor);
    QUILLORA_WV2_UNUSED(add_ZoomFactorChanged);
    QUILLORA_WV2_UNUSED(remove_ZoomFactorChanged);
    QUILLORA_WV2_UNUSED(SetBoundsAndZoomFactor);
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;
    QUILLORA_WV2_UNUSED(add_MoveFocusRequested);
    QUILLORA_WV2_UNUSED(remove_MoveFocusRequested);
    QUILLORA_WV2_UNUSED(add_GotFocus);
    QUILLORA_WV2_UNUSED(remove_GotFocus);
    QUILLORA_WV2_UNUSED(add_LostFocus);
    QUILLORA_WV2_UNUSED(remove_LostFocus);
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken* token) = 0;
    QUILLORA_WV2_UNUSED(remove_AcceleratorKeyPressed);
    QUILLORA_WV2_UNUSED(get_ParentWindow);
    QUILLORA_WV2_UNUSED(put_ParentWindow);
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;
};

struct ICoreWebView2 : IUnknown {
    QUILLORA_WV2_UNUSED(get_Settings);
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    QUILLORA_WV2_UNUSED(NavigateToString);
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
    QUILLORA_WV2_UNUSED(remove_NavigationStarting);
    QUILLORA_WV2_UNUSED(add_ContentLoading);
    QUILLORA_WV2_UNUSED(remove_ContentLoading);
    QUILLORA_WV2_UNUSED(add_SourceChanged);
    QUILLORA_WV2_UNUSED(remove_SourceChanged);
    QUILLORA_WV2_UNUSED(add_HistoryChanged);
    QUILLORA_WV2_UNUSED(remove_HistoryChanged);
    QUILLORA_WV2_UNUSED(add_NavigationCompleted);
    QUILLORA_WV2_UNUSED(remove_NavigationCompleted);
    QUILLORA_WV2_UNUSED(add_FrameNavigationStarting);
    QUILLORA_WV2_UNUSED(remove_FrameNavigationStarting);
    QUILLORA_WV2_UNUSED(add_FrameNavigationCompleted);
    QUILLORA_WV2_UNUSED(remove_FrameNavigationCompleted);
    QUILLORA_WV2_UNUSED(add_ScriptDialogOpening);
    QUILLORA_WV2_UNUSED(remove_ScriptDialogOpening);
    QUILLORA_WV2_UNUSED(add_PermissionRequested);
    QUILLORA_WV2_UNUSED(remove_PermissionRequested);
    QUILLORA_WV2_UNUSED(add_ProcessFailed);
    QUILLORA_WV2_UNUSED(remove_ProcessFailed);
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    QUILLORA_WV2_UNUSED(RemoveScriptToExecuteOnDocumentCreated);
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(
        LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    QUILLORA_WV2_UNUSED(CapturePreview);
    QUILLORA_WV2_UNUSED(Reload);
    QUILLORA_WV2_UNUSED(PostWebMessageAsJson);
    QUILLORA_WV2_UNUSED(PostWebMessageAsString);
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
    QUILLORA_WV2_UNUSED(remove_WebMessageReceived);
    QUILLORA_WV2_UNUSED(CallDevToolsProtocolMethod);
    QUILLORA_WV2_UNUSED(get_BrowserProcessId);
    QUILLORA_WV2_UNUSED(get_CanGoBack);
    QUILLORA_WV2_UNUSED(get_CanGoForward);
    QUILLORA_WV2_UNUSED(GoBack);
    QUILLORA_WV2_UNUSED(GoForward);
    QUILLORA_WV2_UNUSED(GetDevToolsProtocolEventReceiver);
    QUILLORA_WV2_UNUSED(Stop);
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    // remove_NewWindowRequested and the later methods are not called.
};

#undef QUILLORA_WV2_UNUSED

// Interface identifiers of the handlers, which the runtime may ask our objects for.
inline constexpr IID kEnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr IID kControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr IID kExecuteScriptCompletedHandler = {
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
inline constexpr IID kAddScriptCompletedHandler = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
inline constexpr IID kWebMessageReceivedHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr IID kNewWindowRequestedHandler = {
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
inline constexpr IID kNavigationStartingHandler = {
    0xcd2f4cae, 0xba09, 0x47f3, {0x94, 0xee, 0xa7, 0x85, 0xce, 0xc7, 0xc9, 0x07}};
inline constexpr IID kAcceleratorKeyPressedHandler = {
    0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};

// The loader's exports (WebView2Loader.dll).
using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace quillora::webview2
