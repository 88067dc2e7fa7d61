#include "platform/win32/win32_backend.h"

// The shipped program: the deadline is the product's, whatever the environment says.
std::chrono::milliseconds quillora::win32::webview_creation_deadline() { return kWebViewCreationDeadline; }
