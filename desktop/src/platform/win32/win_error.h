#pragma once
// The system's words for a Windows error code, as UTF-8.
#include <string>

namespace quillora::win32 {

std::string error_text(unsigned long code);

}  // namespace quillora::win32
