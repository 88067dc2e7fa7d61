/*
 * Finds a WebView2 environment factory and keeps it for later calls. load picks either the loader
 * DLL beside the program or the installed runtime's own DLL, and create then starts environment
 * creation through whichever export load found. create does nothing useful until load has
 * succeeded. Each failure comes back as a RuntimeFailure whose text names the file and the reason.
 */
#include "platform/win32/webview2_loader.h"

#include "platform/win32/win_error.h"
#include "shell/wide_text.h"

namespace quillora::win32 {
namespace {

// The export goes through void* because a FARPROC becomes another function pointer type only by
// reinterpret_cast; a missing export comes back as null.
template <typename F>
F export_of(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Only the named file: never a DLL of that name found along the search path.
HMODULE load_exactly(const std::filesystem::path& file) {
    // With an absolute path, this flag makes Windows look for the DLL's own dependencies in that
    // DLL's folder first, not in the program's folder.
    return LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

// The module is never unloaded: the runtime starts threads of its own that may still run
// while the process ends, and code unmapped under them would crash the exit.
EnvironmentLoader::~EnvironmentLoader() = default;

std::optional<RuntimeFailure> EnvironmentLoader::load(const std::filesystem::path& program_folder,
                                                      const std::vector<RuntimeRegistryPlace>& places) {
    // A second call after success does nothing. After a failure module_ is null again, so calling
    // again retries the load.
    if (module_ != nullptr) return std::nullopt;
    const auto beside = program_folder / L"WebView2Loader.dll";
    // Once a loader DLL sits beside the program, it alone decides the outcome: if it cannot be
    // used, the installed runtime is not tried.
    if (GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) {
        module_ = load_exactly(beside);
        if (module_ == nullptr) {
            return RuntimeFailure{RuntimeProblem::CannotLoad,
                                  "cannot load " + utf8_from_wide(beside.native()) + ": " + error_text(GetLastError())};
        }
        from_loader_ = export_of<webview2::CreateEnvironmentWithOptions>(module_, "CreateCoreWebView2EnvironmentWithOptions");
        if (from_loader_ == nullptr) {
            // Clearing module_ keeps loaded() false, so a module without the export is never used.
            module_ = nullptr;  // stays loaded (see the destructor)
            return RuntimeFailure{RuntimeProblem::CannotLoad,
                                  utf8_from_wide(beside.native()) + " has no CreateCoreWebView2EnvironmentWithOptions"};
        }
        source_ = utf8_from_wide(beside.native());
        return std::nullopt;
    }

    auto found = find_installed_runtime(places);
    if (auto* failure = std::get_if<RuntimeFailure>(&found)) return *failure;
    const auto& runtime = std::get<FoundRuntime>(found);
    const std::string dll_text = utf8_from_wide(runtime.dll.native());
    module_ = load_exactly(runtime.dll);
    if (module_ == nullptr) {
        return RuntimeFailure{RuntimeProblem::CannotLoad, "cannot load " + dll_text + ": " + error_text(GetLastError())};
    }
    from_runtime_ = export_of<InternalCreate>(module_, "CreateWebViewEnvironmentWithOptionsInternal");
    if (from_runtime_ == nullptr) {
        module_ = nullptr;  // stays loaded (see the destructor)
        return RuntimeFailure{RuntimeProblem::CannotLoad, dll_text + " has no CreateWebViewEnvironmentWithOptionsInternal"};
    }
    source_ = dll_text + " (runtime " + runtime_version_text(runtime.version) + ")";
    return std::nullopt;
}

HRESULT EnvironmentLoader::create(const std::wstring& user_data_folder,
                                  webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
    // An empty folder is passed as null rather than as an empty string.
    const wchar_t* folder = user_data_folder.empty() ? nullptr : user_data_folder.c_str();
    if (from_loader_ != nullptr) return from_loader_(nullptr, folder, nullptr, handler);
    // As in the InternalCreate signature: look for a running browser process, and kind 0 for the
    // installed runtime.
    if (from_runtime_ != nullptr) return from_runtime_(true, 0, folder, nullptr, handler);
    // Neither export was found, so a create before a successful load fails without calling
    // anything.
    return E_UNEXPECTED;
}

}  // namespace quillora::win32
