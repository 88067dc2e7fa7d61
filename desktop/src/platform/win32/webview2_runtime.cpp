#include "platform/win32/webview2_runtime.h"

#include "shell/wide_text.h"

namespace quillora::win32 {
namespace {

constexpr const wchar_t* kRuntimeGuid = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

#if defined(_M_ARM64) || defined(__aarch64__)
constexpr const wchar_t* kArchFolder = L"arm64";
#elif defined(_M_X64) || defined(__x86_64__)
constexpr const wchar_t* kArchFolder = L"x64";
#else
constexpr const wchar_t* kArchFolder = L"x86";
#endif

std::optional<std::wstring> registry_text(const RuntimeRegistryPlace& place, const wchar_t* name) {
    DWORD size = 0;
    const DWORD flags = RRF_RT_REG_SZ | (place.view == KEY_WOW64_32KEY ? RRF_SUBKEY_WOW6432KEY : 0);
    if (RegGetValueW(place.root, place.key.c_str(), name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size < sizeof(wchar_t)) {
        return std::nullopt;
    }
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(place.root, place.key.c_str(), name, flags, nullptr, value.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

}  // namespace

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
    RuntimeVersion version{};
    size_t part = 0;
    bool digits = false;
    for (wchar_t c : text) {
        if (c == L'.') {
            if (!digits || ++part == version.size()) return std::nullopt;
            digits = false;
        } else if (c >= L'0' && c <= L'9') {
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

std::string runtime_version_text(const RuntimeVersion& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

std::vector<RuntimeRegistryPlace> runtime_registry_places() {
    const std::wstring key = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + kRuntimeGuid;
    return {{HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY}, {HKEY_CURRENT_USER, key, KEY_WOW64_32KEY}};
}

std::variant<FoundRuntime, RuntimeFailure> find_installed_runtime(const std::vector<RuntimeRegistryPlace>& places,
                                                                  const RuntimeVersion& minimum) {
    std::optional<FoundRuntime> best;
    std::string too_old;
    std::string missing_files;
    for (const auto& place : places) {
        const auto folder = registry_text(place, L"EBWebView");
        if (!folder || folder->empty()) continue;
        const std::filesystem::path version_folder(*folder);
        const auto version = parse_runtime_version(version_folder.filename().native());
        if (!version) {
            missing_files = "the registered runtime folder " + utf8_from_wide(*folder) + " names no version";
            continue;
        }
        if (*version < minimum) {
            too_old = "the installed WebView2 runtime " + runtime_version_text(*version) +
                      " is older than the required " + runtime_version_text(minimum);
            continue;
        }
        const auto dll = version_folder / L"EBWebView" / kArchFolder / L"EmbeddedBrowserWebView.dll";
        if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) {
            missing_files = "the WebView2 runtime " + runtime_version_text(*version) + " is registered but " +
                            utf8_from_wide(dll.native()) + " is missing";
            continue;
        }
        if (!best || best->version < *version) best = FoundRuntime{*version, dll};
    }
    if (best) return *best;
    if (!missing_files.empty()) return RuntimeFailure{RuntimeProblem::CannotLoad, missing_files};
    if (!too_old.empty()) return RuntimeFailure{RuntimeProblem::NotInstalled, too_old};
    return RuntimeFailure{RuntimeProblem::NotInstalled, "no WebView2 runtime is registered"};
}

}  // namespace quillora::win32
