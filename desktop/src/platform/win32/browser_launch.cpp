/*
 * Finds Microsoft Edge through its App Paths registry entries and starts it in app mode on the
 * app's address, else opens the address in the default browser through the shell. default_value
 * reads a key's default string, and find_edge takes the first place, in the given order, whose
 * value names an existing file that is not a directory. system_browser_ops wraps the real process
 * and shell calls, so open_app_in_browser can also run with other operations. open_app_in_browser
 * tries Edge first, then the default browser, and writes each failure to the log.
 */
#include "platform/win32/browser_launch.h"

#include <shellapi.h>

#include "platform/win32/win_error.h"
#include "shell/browser_fallback.h"
#include "shell/install_layout.h"
#include "shell/wide_text.h"

namespace quillora::win32 {
namespace {

std::optional<std::wstring> default_value(const AppPathsPlace& place) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(place.root, place.key.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    std::optional<std::wstring> out;
    DWORD type = 0;
    DWORD size = 0;
    // The first query only asks for the size in bytes; values that are not strings, or that are 64
    // KiB or larger, are ignored.
    if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size < 64 * 1024) {
        // One extra character leaves room for a terminator the stored value may lack; e.g. a size
        // of 20 bytes gives 11 wide characters.
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = size;
        if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got) ==
            ERROR_SUCCESS) {
            // Cuts at the first null, dropping the stored terminator and the spare character.
            value.resize(wcsnlen(value.c_str(), value.size()));
            if (type == REG_EXPAND_SZ) {
                wchar_t expanded[MAX_PATH * 2] = {};
                const DWORD n = ExpandEnvironmentStringsW(value.c_str(), expanded, MAX_PATH * 2);
                // n counts the terminator; a result that does not fit the buffer leaves the
                // unexpanded text in place.
                if (n > 0 && n <= MAX_PATH * 2) value = expanded;
            }
            out = value;
        }
    }
    RegCloseKey(key);
    return out;
}

}  // namespace

std::vector<AppPathsPlace> edge_app_paths() {
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
    return {{HKEY_CURRENT_USER, key}, {HKEY_LOCAL_MACHINE, key}};
}

std::optional<std::filesystem::path> find_edge(const std::vector<AppPathsPlace>& places) {
    for (const auto& place : places) {
        auto value = default_value(place);
        if (!value) continue;
        // The value is a bare path; some installers write it in quotes.
        if (value->size() >= 2 && value->front() == L'"' && value->back() == L'"') *value = value->substr(1, value->size() - 2);
        if (value->empty()) continue;
        const DWORD attributes = GetFileAttributesW(value->c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return std::filesystem::path(*value);
        }
    }
    return std::nullopt;
}

BrowserOps system_browser_ops() {
    BrowserOps ops;
    ops.find_edge = [] { return find_edge(edge_app_paths()); };
    ops.start = [](const std::filesystem::path& program, const std::string& command_line) -> Status {
        std::wstring line = wide_from_utf8(command_line);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        // Not in the service's job and without our handles: the browser lives on its own.
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info)) {
            return Failure{"无法启动 " + path_text(program) + "：" + error_text(GetLastError())};
        }
        // Both handles are closed at once; the browser is never waited on.
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return {};
    };
    ops.open_default = [](const std::string& url) -> Status {
        // ShellExecuteW reports success with a value above 32.
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", wide_from_utf8(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        // Without the address: it carries the service's key, and this text goes to the log.
        if (result <= 32) return Failure{"无法用默认浏览器打开澄墨轩：" + error_text(GetLastError())};
        return {};
    };
    return ops;
}

BrowserUsed open_app_in_browser(const std::string& url, const std::filesystem::path& profile, const BrowserOps& ops,
                                std::ostream& log) {
    if (auto edge = ops.find_edge()) {
        // When no command line can be built, the default browser is tried with no log entry.
        if (auto line = edge_app_command_line(*edge, url, profile)) {
            std::error_code ignored;
            // A failure to create the profile folder is not reported; the start is tried anyway.
            std::filesystem::create_directories(profile, ignored);
            auto started = ops.start(*edge, *line);
            if (started) return BrowserUsed::Edge;
            log << "[quillora] " << started.error() << '\n';
        }
    } else {
        log << "[quillora] Microsoft Edge is not registered; using the default browser\n";
    }
    auto opened = ops.open_default(url);
    if (opened) return BrowserUsed::DefaultBrowser;
    log << "[quillora] " << opened.error() << '\n';
    return BrowserUsed::None;
}

}  // namespace quillora::win32
