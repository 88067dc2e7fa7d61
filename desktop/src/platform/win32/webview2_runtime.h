#pragma once
// Finding the installed Evergreen WebView2 runtime without Microsoft's SDK, the way Microsoft
// documents the check for distributors: the runtime's updater records the installed version
// as the value "pv" of EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}, per
// machine (in the 32-bit registry view) and per user; an empty value or "0.0.0.0" means the
// runtime is not installed. That version's folder lies under the runtime's
// "Microsoft\EdgeWebView\Application" folder (Program Files for the machine, the local
// application data folder for the user). The updater's ClientState key of the same GUID,
// whose value "EBWebView" names the version folder, is only a second source.
//
// The installer (packaging/windows/webview2_detect.nsh) applies the same rule; one table of
// cases tests both.
#include <windows.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/env.h"

namespace quillora::win32 {

using RuntimeVersion = std::array<unsigned, 4>;

// "120.0.2210.91" -> {120, 0, 2210, 91}; nothing unless it is four dot-separated numbers.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// The oldest runtime whose interfaces match the ones the shell declares (the first stable
// release, 86.0.616.0).
inline constexpr RuntimeVersion kMinimumRuntimeVersion{86, 0, 616, 0};

// Whether a "pv" value says a runtime is installed: a version, and not "0.0.0.0" (what an
// uninstall leaves behind).
bool version_value_means_installed(std::wstring_view pv);

// The last part of a folder path, trailing separators ignored ("...\120.0.2210.91\").
std::wstring folder_name(std::wstring_view folder);

struct RuntimeRegistryPlace {
    HKEY root;
    std::wstring update_key;  // "SOFTWARE\Microsoft\EdgeUpdate": Clients\{GUID} and ClientState\{GUID} lie under it
    REGSAM view;              // KEY_WOW64_32KEY for the machine's: the updater writes to the 32-bit view
    // The "Microsoft\EdgeWebView\Application" folders where this place's versions live.
    std::vector<std::filesystem::path> application_roots;
};

// The documented places, per machine first, with their folders from the environment.
std::vector<RuntimeRegistryPlace> runtime_registry_places(const EnvLookup& env);

enum class RuntimeProblem {
    NotInstalled,  // no usable runtime: the user should install (or update) it
    CannotLoad,    // a runtime is registered, but its files cannot be used
};

struct RuntimeFailure {
    RuntimeProblem problem;
    std::string detail;  // English, for the log and the report's technical part
};

struct FoundRuntime {
    RuntimeVersion version;
    std::filesystem::path dll;  // the runtime's EmbeddedBrowserWebView.dll
};

// The newest registered runtime not older than `minimum`. A registered runtime whose DLL is
// missing is a CannotLoad failure, not a reason to say it is not installed.
std::variant<FoundRuntime, RuntimeFailure> find_installed_runtime(
    const std::vector<RuntimeRegistryPlace>& places, const RuntimeVersion& minimum = kMinimumRuntimeVersion);

std::string runtime_version_text(const RuntimeVersion& version);

}  // namespace quillora::win32
