/*
 * Turns a Windows error code into the system's message as UTF-8, with the number appended.
 */
#include "platform/win32/win_error.h"

#include <windows.h>

#include "shell/wide_text.h"

namespace quillora::win32 {

std::string error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? utf8_from_wide(std::wstring_view(buffer, length)) : "";
    if (buffer != nullptr) LocalFree(buffer);
    // System messages usually end in a line break; trimming keeps the number suffix on the same
    // line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    const std::string number = " (os error " + std::to_string(code) + ")";
    // Code 5 gives its system text plus " (os error 5)". A code the system cannot describe still
    // gets a "Windows error" text.
    return text.empty() ? "Windows error" + number : text + number;
}

}  // namespace quillora::win32
