/*
 * Converts text between UTF-8 and UTF-16 for Windows calls and turns Windows and WinHTTP error
 * codes into readable messages; each conversion first asks the API for the length, then converts
 * into a string of exactly that size.
 */
#include "platform/win/wide_text.h"

#include <windows.h>

namespace quillora::win {

std::wstring widen(std::string_view utf8) {
  // A zero length makes the conversion call fail, so empty input returns at once.
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string errorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // WinHTTP's codes (12001-12192) are described by winhttp.dll, the others by the system.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                      (code >= 12000 && code < 12200 ? FORMAT_MESSAGE_FROM_HMODULE : 0);
  // The message comes back in a LocalAlloc buffer written through buffer, and n counts its
  // characters without the terminator.
  const DWORD n = FormatMessageW(flags, GetModuleHandleW(L"winhttp.dll"), code, 0,
                                 reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n > 0 ? narrow(std::wstring_view(buffer, n)) : std::string();
  if (buffer) LocalFree(buffer);
  // Trailing line breaks, spaces and periods go, so the text "Some words." plus CR LF for code 7
  // gives "error 7: Some words".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return "error " + std::to_string(code) + (text.empty() ? "" : ": " + text);
}

}  // namespace quillora::win
