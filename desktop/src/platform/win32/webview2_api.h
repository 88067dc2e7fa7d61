/*
 * Declares, in the runtime's slot order, just enough of the WebView2 COM interfaces for the host
 * to create a view, configure it, register handlers and drive it. It also gives the interface ids
 * that the host's handler objects answer to and the type of the loader's creation function. The
 * runtime implements the view, controller, settings and event-argument interfaces. The host
 * implements the handler interfaces, and the runtime calls them back. Calls reach a method by its
 * position in the table, so every declared slot, used or placeholder, must keep its place.
 */
#pragma once
// The part of the WebView2 COM interface that the shell uses, declared by us from Microsoft's
// published interface descriptions. Interfaces are listed with every method in its published
// order, because a COM call goes by position in the table; the methods the shell never calls
// keep their place with loose parameter types. webview2_vtable_test.cpp checks the slots.
//
// Where the facts come from (Microsoft's reference lists members alphabetically; the order
// is the one of the interface definition, as the metadata-generated listings show it):
//   interface / id                                                      page
//   ICoreWebView2 (58 methods)                                          learn.microsoft.com/microsoft-edge/webview2/reference/win32/icorewebview2
//                                                                       order: docs.rs/winio-webview2/0.2.1/webview2/trait.ICoreWebView2_Impl.html
//   ICoreWebView2Controller (23 methods)                                .../reference/win32/icorewebview2controller
//                                                                       order: docs.rs/webview2-com-sys/latest/.../trait.ICoreWebView2Controller_Impl.html
//   ICoreWebView2Settings (18), Settings2 (+UserAgent),                 .../reference/win32/icorewebview2settings, ...settings3
//   Settings3 (+AreBrowserAcceleratorKeysEnabled)                       order: docs.rs/webview2-sys/latest/webview2_sys/trait.ICoreWebView2Settings.html
//   ICoreWebView2ProcessFailedEventArgs: get_ProcessFailedKind          .../reference/win32/icorewebview2processfailedeventargs
//   COREWEBVIEW2_PROCESS_FAILED_KIND values                             learn.microsoft.com/dotnet/api/microsoft.web.webview2.core.corewebview2processfailedkind
//   Handler ids (the runtime may ask our objects for them):
//     EnvironmentCompleted 4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d, ControllerCompleted 6c4819f3-c9b7-4260-8127-c9f5bde7f68c,
//     ExecuteScriptCompleted 49511172-cc67-4bca-9923-137112f4c4cc, AddScriptCompleted b99369f3-9b11-47b5-bc6f-8e7895fcea17,
//     WebMessageReceived 57213f19-00e6-49fa-8e07-898ea01ecbd2, NewWindowRequested d4c185fe-c81c-4989-97af-2d3fa7ab5651,
//     NavigationStarting 9adbe429-f36d-432b-9ddc-f8881fbd76e3 (also FrameNavigationStarting; cd2f4cae-... was a
//     pre-release id), AcceleratorKeyPressed b29c7e28-fa79-41a8-8e44-65811c76dcb2,
//     ProcessFailed 79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1; interface ICoreWebView2Settings3 fdb5ab74-af33-4854-84f0-0a631deb5eba
//   (ids: the uuid attributes of the interface definition, checked against the values that the
//    published bindings generated from Microsoft's metadata list, such as webview2-com-sys on docs.rs)
#include <objbase.h>
#include <windows.h>

namespace quillora::webview2 {

// Each add_ method fills it in. Only the matching remove_ method would use it, and those are
// declared as placeholders here.
struct EventRegistrationToken {
    __int64 value;
};

// The values must equal the runtime's numbering. The host acts only on KeyDown, so Alt
// combinations, which arrive as SystemKeyDown, are left alone.
enum KeyEventKind { KeyDown = 0, KeyUp = 1, SystemKeyDown = 2, SystemKeyUp = 3 };
// Only the reason the host passes to MoveFocus is declared.
enum MoveFocusReason { Programmatic = 0 };
// The runtime may report kinds beyond these. The host reloads on RenderProcessExited, reports
// BrowserProcessExited, and only logs every other kind.
enum ProcessFailedKind {
    BrowserProcessExited = 0,
    RenderProcessExited = 1,
    RenderProcessUnresponsive = 2,
    FrameRenderProcessExited = 3,
};

// The handler and argument interfaces below name these before they are defined.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;

// Keeps a slot for a method the host never calls. Its two void* parameters do not match the real
// signature, so the slot must never be called; it only holds the position.
#define QUILLORA_WV2_UNUSED(name) virtual HRESULT STDMETHODCALLTYPE name(void*, void*) = 0

// Handlers: objects of ours that the runtime calls back.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // Called once when the environment is ready or has failed. The host treats a failed error and
    // a null result alike as a failure.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment* result) = 0;
};
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    // The controller comes without a reference for the receiver, so a handler that keeps it must
    // AddRef it, as the host does.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller* result) = 0;
};
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    // The script's value arrives serialised as JSON, and the host ignores it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR result_as_json) = 0;
};
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    // The id would identify the added script for later removal. The host ignores it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR id) = 0;
};

// Each string comes back allocated by the runtime, and the caller frees it with CoTaskMemFree.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
    // Fails when the page posted something other than a plain string. The host then drops the
    // message.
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
    // TRUE tells the runtime that no new window should be opened. The host always sets it.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;
    // GetDeferral and get_WindowFeatures follow; the shell does not call them.
};
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// get_RequestHeaders keeps its slot but has a loose void** type, since the host never reads
// headers.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(void** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    // TRUE stops the navigation before any request is made.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;
};
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// Only the first method is declared, and the host calls nothing past it.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;
};
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// Each property has its getter and then its setter, eighteen slots after IUnknown's three. The
// host only writes the host-object, developer-tools and status-bar properties.
struct ICoreWebView2Settings : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) = 0;
};
// Derived interfaces extend the table, so these two slots follow the eighteen base slots.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;
};
// The host asks for it with QueryInterface. Where that fails, it keeps the browser keys out itself
// with its accelerator handler.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0;
};

// get_PhysicalKeyStatus fills a structure the host never reads, so its parameter is only void*.
struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(KeyEventKind* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(void* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    // TRUE keeps the browser from acting on the key.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};
// The controller raises this event, not the view, so the sender is a controller.
struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};

// The host calls only this first slot, and nothing after it is declared.
struct ICoreWebView2Environment : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // CreateWebResourceResponse, get_BrowserVersionString, add/remove_NewBrowserVersionAvailable
    // follow; the shell does not call them.
};

// Positions from get_IsVisible to get_CoreWebView2 must match the runtime's table exactly.
// Placeholders stand in for the slots the host skips.
struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    // The RECT is passed by value and is measured in the parent's client coordinates; the host
    // passes the whole client area.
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
    // The host calls it when its parent window moves.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    // Shuts down the view. The host calls it and then drops its own reference.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // The returned view carries a reference that the caller owns and must Release.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;
};

// The declared slots run through add_NewWindowRequested. Placeholders keep every skipped method's
// position.
struct ICoreWebView2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    // The host calls this only after its navigation handler is in place, so every navigation
    // passes its policy.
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
    // Uses the same handler interface and id as NavigationStarting, but fires for frames inside
    // the page.
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
    QUILLORA_WV2_UNUSED(remove_FrameNavigationStarting);
    QUILLORA_WV2_UNUSED(add_FrameNavigationCompleted);
    QUILLORA_WV2_UNUSED(remove_FrameNavigationCompleted);
    QUILLORA_WV2_UNUSED(add_ScriptDialogOpening);
    QUILLORA_WV2_UNUSED(remove_ScriptDialogOpening);
    QUILLORA_WV2_UNUSED(add_PermissionRequested);
    QUILLORA_WV2_UNUSED(remove_PermissionRequested);
    // The arguments tell which process ended. The sender is the view, which the host reloads.
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                        EventRegistrationToken* token) = 0;
    QUILLORA_WV2_UNUSED(remove_ProcessFailed);
    // The script is added for every document created afterwards. The completion handler reports
    // whether the addition worked.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    QUILLORA_WV2_UNUSED(RemoveScriptToExecuteOnDocumentCreated);
    // Runs in the current document. The result arrives later on the completion handler.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(
        LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    QUILLORA_WV2_UNUSED(CapturePreview);
    // Reloads the current page. The host uses it after the page's process has ended.
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    QUILLORA_WV2_UNUSED(PostWebMessageAsJson);
    QUILLORA_WV2_UNUSED(PostWebMessageAsString);
    // The host relies on this for every message the page sends.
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
// The completion handler for controller creation answers QueryInterface for this id as well as for
// IUnknown.
inline constexpr IID kControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
// The id of the handler that receives ExecuteScript's JSON result.
inline constexpr IID kExecuteScriptCompletedHandler = {
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
// The id of the handler told when the start-up script has been added.
inline constexpr IID kAddScriptCompletedHandler = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
// The id of the handler for messages that the page posts.
inline constexpr IID kWebMessageReceivedHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
// The id of the handler that refuses new windows.
inline constexpr IID kNewWindowRequestedHandler = {
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
// One id serves both the page and the frame navigation handlers, since both implement the same
// interface.
inline constexpr IID kNavigationStartingHandler = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
// The id of the controller's key handler.
inline constexpr IID kAcceleratorKeyPressedHandler = {
    0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};
// The id of the handler told when a view process ends.
inline constexpr IID kProcessFailedHandler = {
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
// An interface of the runtime's that the shell asks for (not a handler of ours).
inline constexpr IID kSettings3 = {
    0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};

// The loader's exports (WebView2Loader.dll).
using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace quillora::webview2
