/*
 * Reports where the running program lives and copies the process environment into UTF-8 name and
 * value pairs. Both read the live process through Windows calls.
 */
#include <windows.h>

#include "platform/win32/win_error.h"
#include "shell/install_layout.h"
#include "shell/launch_settings.h"
#include "shell/wide_text.h"

namespace quillora {

Result<std::filesystem::path> program_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return Failure{"无法读取程序路径：" + win32::error_text(GetLastError())};
        // A length equal to the buffer size means the path was cut short, so the buffer doubles.
        // Starting from 260, the sizes go 520, 1040 and on to 33280, where the cap stops a path
        // that is still cut short.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) return Failure{"程序路径过长"};
        buffer.resize(buffer.size() * 2);
    }
}

Environment current_environment() {
    Environment env;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return env;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // Entries such as "=C:=C:\dir" describe drive folders, not variables.
        const auto eq = text.find(L'=', 1);
        // The search for '=' starts at position 1, and entries starting with '=' are skipped, so a
        // name is never empty. An entry without '=' is skipped too.
        if (eq == std::wstring_view::npos || text.front() == L'=') continue;
        env.emplace_back(utf8_from_wide(text.substr(0, eq)), utf8_from_wide(text.substr(eq + 1)));
    }
    FreeEnvironmentStringsW(block);
    return env;
}

}  // namespace quillora
