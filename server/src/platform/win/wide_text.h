#pragma once
// UTF-8 <-> UTF-16 for the Windows APIs; invalid sequences become U+FFFD.
#include <string>
#include <string_view>

namespace quillora::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's words for a Windows or WinHTTP error code, with the code.
std::string errorText(unsigned long code);

}  // namespace quillora::win
