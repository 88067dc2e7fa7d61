#pragma once
// Creates WebView2 environments. Microsoft's WebView2Loader.dll is used when a packager
// placed it beside the program; otherwise the installed runtime's own DLL is loaded and
// its creation entry point called directly, so the program needs no SDK file.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/webview2_api.h"
#include "platform/win32/webview2_runtime.h"

namespace quillora::win32 {

class EnvironmentLoader {
public:
    EnvironmentLoader() = default;
    EnvironmentLoader(const EnvironmentLoader&) = delete;
    EnvironmentLoader& operator=(const EnvironmentLoader&) = delete;
    ~EnvironmentLoader();

    // Nothing when an environment can now be created.
    std::optional<RuntimeFailure> load(const std::filesystem::path& program_folder,
                                       const std::vector<RuntimeRegistryPlace>& places);
    // Starts creating the environment; `handler` is called on this thread's message loop.
    HRESULT create(const std::wstring& user_data_folder,
                   webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;
    bool loaded() const { return module_ != nullptr; }
    // What was loaded, for the diagnostic line.
    const std::string& source() const { return source_; }

private:
    // The runtime's own export: (look for a running browser process, runtime kind (0: the
    // installed runtime), user-data folder, options, completion handler).
    using InternalCreate = HRESULT(STDMETHODCALLTYPE*)(bool, int, PCWSTR, IUnknown*,
                                                       webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

    HMODULE module_ = nullptr;
    webview2::CreateEnvironmentWithOptions from_loader_ = nullptr;
    InternalCreate from_runtime_ = nullptr;
    std::string source_;
};

}  // namespace quillora::win32
