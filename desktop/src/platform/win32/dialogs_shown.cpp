#include "platform/win32/win32_backend.h"

// The shipped program always shows its dialogs.
bool quillora::win32::dialogs_suppressed() { return false; }
