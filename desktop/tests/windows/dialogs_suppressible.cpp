#include "platform/win32/win32_backend.h"
#include "shell/env.h"

// Test builds only: under Wine in CI no one can press OK.
bool quillora::win32::dialogs_suppressed() {
    return non_empty(process_env(), kNoDialogsVariable).has_value();
}
