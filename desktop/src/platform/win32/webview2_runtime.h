#pragma once
// Finding the installed Evergreen WebView2 runtime without Microsoft's SDK. Its updater
// records, per machine and per user, a client-state key under the runtime's product GUID
// whose value "EBWebView" names the folder of the installed version; that folder's
// EBWebView\<arch>\EmbeddedBrowserWebView.dll creates the environment.
#include <windows.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillora::win32 {

using RuntimeVersion = std::array<unsigned, 4>;

// "120.0.2210.91" -> {120, 0, 2210, 91}; nothing unless it is four dot-separated numbers.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// The oldest runtime whose interfaces match the ones the shell declares (the first stable
// release, 86.0.616.0).
inline constexpr RuntimeVersion kMinimumRuntimeVersion{86, 0, 616, 0};

struct RuntimeRegistryPlace {
    HKEY root;
    std::wstring key;  // the client-state key of the runtime's GUID
    REGSAM view;       // KEY_WOW64_32KEY: the updater writes to the 32-bit view
};

// The documented places, per machine first.
std::vector<RuntimeRegistryPlace> runtime_registry_places();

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
