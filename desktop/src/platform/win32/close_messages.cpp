#include "platform/win32/close_messages.h"

namespace quillora::win32 {
namespace {

std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }

}  // namespace

CloseMessages::CloseMessages(HWND window, Actions actions)
    : window_(window),
      actions_(std::move(actions)),
      close_now_message_(RegisterWindowMessageW(L"Quillora.CloseMainWindow")) {}

std::optional<LRESULT> CloseMessages::handle(UINT message, WPARAM wparam, LPARAM) {
    if (message == close_now_message_ && close_now_message_ != 0) {
        KillTimer(window_, kCloseAnswerTimerId);
        ShutdownBlockReasonDestroy(window_);
        actions_.close_window();
        return 0;
    }
    switch (message) {
        case WM_CLOSE:
            apply(guard_.close_requested(now()));
            return 0;
        case WM_TIMER:
            if (wparam != kCloseAnswerTimerId) return std::nullopt;
            KillTimer(window_, kCloseAnswerTimerId);
            apply(guard_.timer_fired(now()));
            return 0;
        case WM_QUERYENDSESSION:
            // Nothing unsaved: the session (or an installer's restart manager, which sends
            // ENDSESSION_CLOSEAPP) may go on at once, and WM_ENDSESSION closes the window.
            if (guard_.may_end_session()) return TRUE;
            // Otherwise only once the page has let go; until then Windows shows the reason
            // beside the program and the user decides.
            apply(guard_.close_requested(now()));
            if (guard_.state() == CloseGuard::State::Closing) return TRUE;
            ShutdownBlockReasonCreate(window_, L"澄墨轩正在保存未保存的文字 / Quillora is keeping unsaved text");
            return FALSE;
        case WM_ENDSESSION:
            // The session ends (or the restart manager closes the program) whatever the page
            // says: what it stored by now is what stays. The window goes now, since the
            // process may be ended as soon as this returns; the service dies with its job.
            if (wparam != FALSE) {
                KillTimer(window_, kCloseAnswerTimerId);
                actions_.close_window();
            }
            return 0;
        default:
            return std::nullopt;
    }
}

void CloseMessages::page_answered(CloseAnswer answer) {
    if (answer == CloseAnswer::Stay) ShutdownBlockReasonDestroy(window_);
    apply(guard_.page_answered(answer, now()));
}

void CloseMessages::page_lost() { apply(guard_.page_lost(now())); }

void CloseMessages::apply(CloseStep step) {
    switch (step) {
        case CloseStep::Nothing:
            if (guard_.state() != CloseGuard::State::Asking) KillTimer(window_, kCloseAnswerTimerId);
            return;
        case CloseStep::AskPage:
            actions_.ask_page();
            [[fallthrough]];
        case CloseStep::ArmTimer:
            // The same id replaces a running timer.
            SetTimer(window_, kCloseAnswerTimerId, static_cast<UINT>(guard_.time_left(now()).count()), nullptr);
            return;
        case CloseStep::Close:
            // Posted: the answer may come from inside the web view's own message handler,
            // which must return before the view goes away with the window.
            PostMessageW(window_, close_now_message_, 0, 0);
            return;
    }
}

}  // namespace quillora::win32
