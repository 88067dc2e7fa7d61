#pragma once
// The main window's close and session-end messages, run through the shell's close guard:
// the page is asked before the window goes, and a silent page is not waited on for ever.
#include <windows.h>

#include <functional>
#include <optional>

#include "shell/close_guard.h"

namespace quillora::win32 {

// The id of the window timer that waits for the page's answer.
inline constexpr UINT_PTR kCloseAnswerTimerId = 0x51C1;

class CloseMessages {
public:
    struct Actions {
        // Evaluates kBeforeCloseScript in the page.
        std::function<void()> ask_page;
        // Destroys the window, which ends the application.
        std::function<void()> close_window;
    };

    CloseMessages(HWND window, Actions actions);

    // The result of a message that is ours (WM_CLOSE, WM_QUERYENDSESSION, WM_ENDSESSION,
    // our timer and our close message); nothing for any other message.
    std::optional<LRESULT> handle(UINT message, WPARAM wparam, LPARAM lparam);
    // The page's answer through the bridge.
    void page_answered(CloseAnswer answer);
    // The page's report of unsaved text, which decides whether the session may end at once.
    void page_reported_unsaved(bool unsaved) { guard_.page_reported_unsaved(unsaved); }
    // The page was replaced or its process died.
    void page_lost();

    CloseGuard::State state() const { return guard_.state(); }

private:
    void apply(CloseStep step);

    HWND window_;
    Actions actions_;
    CloseGuard guard_;
    // Registered by name, so that it never collides with another WM_APP message of ours.
    UINT close_now_message_;
};

}  // namespace quillora::win32
