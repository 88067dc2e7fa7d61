/*
 * Converts between UTF-8 text and native paths and environment values. On Windows text goes
 * through the UTF-16 helpers; on POSIX the bytes pass unchanged.
 */
#include "platform/native_path.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include "platform/win/wide_text.h"
#endif

namespace quillora {

#ifdef _WIN32

std::filesystem::path pathFromUtf8(std::string_view utf8) { return std::filesystem::path(win::widen(utf8)); }

std::string pathToUtf8(const std::filesystem::path& path) { return win::narrow(path.native()); }

std::string envUtf8(const char* name) {
  const std::wstring wideName = win::widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    // On success the call returns the length without the terminator. When the buffer is short it
    // returns the size needed with the terminator. For example, a 300-character value first
    // returns 301; after the buffer grows to 301, the retry returns 300, which is less, and the
    // loop ends.
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};  // unset, or set to the empty text
    if (n < value.size()) {
      value.resize(n);
      return win::narrow(value);
    }
    value.assign(n, L'\0');  // n counts the terminator when the buffer was too small
  }
}

#else

std::filesystem::path pathFromUtf8(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string pathToUtf8(const std::filesystem::path& path) { return path.native(); }

std::string envUtf8(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

#endif

}  // namespace quillora
