// Stands in for both the runtime's EmbeddedBrowserWebView.dll and Microsoft's
// WebView2Loader.dll in the loader tests: it records which entry point was called, and with
// what, in the process environment, and answers the handler with a failure of its own.
#include <windows.h>

#include <string>

#include "platform/win32/webview2_api.h"

using quillora::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

namespace {
// Recognisable by the test: "the fake's creation failed".
constexpr HRESULT kFakeResult = static_cast<HRESULT>(0x8007FA4E);

HRESULT answer(const wchar_t* entry, PCWSTR user_data_folder,
               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    SetEnvironmentVariableW(L"QUILLORA_FAKE_WEBVIEW2_ENTRY", entry);
    SetEnvironmentVariableW(L"QUILLORA_FAKE_WEBVIEW2_FOLDER", user_data_folder ? user_data_folder : L"(none)");
    if (handler == nullptr) return E_POINTER;
    handler->Invoke(kFakeResult, nullptr);
    return S_OK;
}
}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_kind, PCWSTR user_data_folder, IUnknown*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    const std::wstring entry = L"runtime " + std::to_wstring(check_running_instance) + L" " + std::to_wstring(runtime_kind);
    return answer(entry.c_str(), user_data_folder, handler);
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, IUnknown*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return answer(browser_folder == nullptr ? L"loader" : L"loader with a browser folder", user_data_folder, handler);
}
