/*
 * Finds the newest usable installed WebView2 runtime DLL from the EdgeUpdate registry records.
 * runtime_registry_places builds a machine-wide place and a per-user place, each with the program
 * folders its versions may live under. find_installed_runtime reads each place's version value and
 * recorded folder through registry_text and turns them into candidate version folders. It keeps
 * the highest version that meets the minimum and whose DLL exists. The version parser and
 * formatter also feed the loader's diagnostic text.
 */
#include "platform/win32/webview2_runtime.h"

#include "shell/install_layout.h"
#include "shell/wide_text.h"

namespace quillora::win32 {
namespace {

constexpr const wchar_t* kRuntimeGuid = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

#if defined(_M_ARM64) || defined(__aarch64__)
// Picks the DLL's architecture subfolder to match the architecture this program is built for.
constexpr const wchar_t* kArchFolder = L"arm64";
#elif defined(_M_X64) || defined(__x86_64__)
constexpr const wchar_t* kArchFolder = L"x64";
#else
constexpr const wchar_t* kArchFolder = L"x86";
#endif

std::optional<std::wstring> registry_text(const RuntimeRegistryPlace& place, const std::wstring& subkey,
                                          const wchar_t* name) {
    HKEY key = nullptr;
    // The key read is update_key, then Clients or ClientState, then the runtime id, opened in the
    // place's registry view.
    const std::wstring path = place.update_key + L"\\" + subkey + L"\\" + kRuntimeGuid;
    if (RegOpenKeyExW(place.root, path.c_str(), 0, KEY_QUERY_VALUE | place.view, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<std::wstring> out;
    DWORD type = 0;
    DWORD size = 0;
    // Only string values under 64 KiB are read. This first query only asks for the size in bytes.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size < 64 * 1024) {
        // One character beyond the byte size leaves room for a terminator the stored value may
        // lack.
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = size;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got) ==
            ERROR_SUCCESS) {
            // Cuts the string at its first null, which drops the stored terminator and any
            // padding.
            value.resize(wcsnlen(value.c_str(), value.size()));
            out = value;
        }
    }
    RegCloseKey(key);
    return out;
}

std::filesystem::path runtime_dll(const std::filesystem::path& version_folder) {
    // For example, the folder Application\120.0.2210.91 gives
    // Application\120.0.2210.91\EBWebView\x64\EmbeddedBrowserWebView.dll in an x64 build.
    return version_folder / L"EBWebView" / kArchFolder / L"EmbeddedBrowserWebView.dll";
}

bool file_exists(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// Accepts exactly four dot-separated groups of decimal digits. For example, "120.0.2210.91" gives
// {120, 0, 2210, 91}, while "1.2.3", "1..2.3", "1.2.3.4." and any space or sign give nothing.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
    RuntimeVersion version{};
    size_t part = 0;
    bool digits = false;
    for (wchar_t c : text) {
        if (c == L'.') {
            if (!digits || ++part == version.size()) return std::nullopt;
            digits = false;
        } else if (c >= L'0' && c <= L'9') {
            // Checking before multiplying keeps each group below about one million, well inside
            // the unsigned range.
            if (version[part] > 100000) return std::nullopt;
            version[part] = version[part] * 10 + unsigned(c - L'0');
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits || part != version.size() - 1) return std::nullopt;
    return version;
}

bool version_value_means_installed(std::wstring_view pv) {
    const auto version = parse_runtime_version(pv);
    return version && *version != RuntimeVersion{0, 0, 0, 0};
}

std::wstring folder_name(std::wstring_view folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.remove_suffix(1);
    const size_t cut = folder.find_last_of(L"\\/");
    return std::wstring(cut == std::wstring_view::npos ? folder : folder.substr(cut + 1));
}

std::string runtime_version_text(const RuntimeVersion& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

std::vector<RuntimeRegistryPlace> runtime_registry_places(const EnvLookup& env) {
    const std::wstring key = L"SOFTWARE\\Microsoft\\EdgeUpdate";
    const auto application = std::filesystem::path(L"Microsoft") / L"EdgeWebView" / L"Application";
    // The machine-wide record is read from the 32-bit registry view.
    RuntimeRegistryPlace machine{HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, {}};
    // The runtime is a 32-bit-rooted install: Program Files (x86) on 64-bit Windows.
    for (const char* variable : {"ProgramFiles(x86)", "ProgramFiles"}) {
        // Each variable that is set and not empty adds a root, with ProgramFiles(x86) first.
        if (auto folder = non_empty(env, variable)) machine.application_roots.push_back(path_from_text(*folder) / application);
    }
    // The per-user record uses the default registry view and the local app data folder.
    RuntimeRegistryPlace user{HKEY_CURRENT_USER, key, 0, {}};
    if (auto folder = non_empty(env, "LOCALAPPDATA")) user.application_roots.push_back(path_from_text(*folder) / application);
    return {machine, user};
}

std::variant<FoundRuntime, RuntimeFailure> find_installed_runtime(const std::vector<RuntimeRegistryPlace>& places,
                                                                  const RuntimeVersion& minimum) {
    // One message is kept per kind of failure, so that when nothing is usable the most telling one
    // is reported.
    std::optional<FoundRuntime> best;
    std::string too_old;
    std::string missing_files;
    for (const auto& place : places) {
        // The documented value first; the updater's own record of the folder second.
        std::vector<std::pair<RuntimeVersion, std::filesystem::path>> folders;
        const auto pv = registry_text(place, L"Clients", L"pv");
        if (pv && version_value_means_installed(*pv)) {
            // version_value_means_installed has just confirmed that pv parses, so this dereference
            // always has a value. One candidate is added per application root.
            for (const auto& root : place.application_roots) folders.emplace_back(*parse_runtime_version(*pv), root / *pv);
        }
        if (const auto folder = registry_text(place, L"ClientState", L"EBWebView"); folder && !folder->empty()) {
            const std::wstring name = folder_name(*folder);
            // The last part of the recorded folder's path must itself be a nonzero version.
            if (const auto version = parse_runtime_version(name); version && version_value_means_installed(name)) {
                folders.emplace_back(*version, std::filesystem::path(*folder));
            } else if (folders.empty()) {
                missing_files = "the registered runtime folder " + utf8_from_wide(*folder) + " names no version";
            }
        }
        for (const auto& [version, folder] : folders) {
            if (version < minimum) {
                too_old = "the installed WebView2 runtime " + runtime_version_text(version) +
                          " is older than the required " + runtime_version_text(minimum);
                continue;
            }
            const auto dll = runtime_dll(folder);
            if (!file_exists(dll)) {
                // The first "is missing" message is kept. A "names no version" message is replaced
                // by it.
                if (missing_files.empty() || missing_files.find(" is missing") == std::string::npos) {
                    missing_files = "the WebView2 runtime " + runtime_version_text(version) + " is registered but " +
                                    utf8_from_wide(dll.native()) + " is missing";
                }
                continue;
            }
            // Only a strictly higher version replaces the best so far, so on equal versions the
            // earlier place or root wins.
            if (!best || best->version < version) best = FoundRuntime{version, dll};
        }
    }
    // Priority: a usable runtime, then a missing DLL (CannotLoad), then a too-old version, then
    // nothing registered. For example, if one place holds an old version and another a version
    // with a missing DLL, the missing DLL is reported.
    if (best) return *best;
    if (!missing_files.empty()) return RuntimeFailure{RuntimeProblem::CannotLoad, missing_files};
    if (!too_old.empty()) return RuntimeFailure{RuntimeProblem::NotInstalled, too_old};
    return RuntimeFailure{RuntimeProblem::NotInstalled, "no WebView2 runtime is registered"};
}

}  // namespace quillora::win32
