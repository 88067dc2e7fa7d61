#include <cstdlib>

#include "platform/win32/win32_backend.h"
#include "shell/env.h"

// Test builds only: a hanging fake runtime need not hold a test for the full 30 s.
std::chrono::milliseconds quillora::win32::webview_creation_deadline() {
    if (auto ms = non_empty(process_env(), "QUILLORA_TEST_WEBVIEW2_DEADLINE_MS")) {
        return std::chrono::milliseconds(std::strtol(ms->c_str(), nullptr, 10));
    }
    return kWebViewCreationDeadline;
}
