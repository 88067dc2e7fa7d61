#include "shell/close_guard.h"

namespace quillora {

std::optional<CloseAnswer> parse_close_answer(const std::string& text) {
    if (text == "close") return CloseAnswer::Close;
    if (text == "wait") return CloseAnswer::Wait;
    if (text == "stay") return CloseAnswer::Stay;
    return std::nullopt;
}

CloseStep CloseGuard::close_requested(TimePoint now) {
    switch (state_) {
        case State::Open:
            state_ = State::Asking;
            deadline_ = now + kCloseAnswerTimeout;
            return CloseStep::AskPage;
        case State::Closing:
            return CloseStep::Close;
        case State::Asking:
        case State::Waiting:
            // The page has the question already (or its dialog is up); asking again would
            // stack a second dialog.
            return CloseStep::Nothing;
    }
    return CloseStep::Nothing;
}

CloseStep CloseGuard::page_answered(CloseAnswer answer, TimePoint) {
    // An answer nobody asked for is stale (a dialog of an earlier request, or a page that
    // tries to close the window on its own) and is ignored.
    if (state_ != State::Asking && state_ != State::Waiting) return CloseStep::Nothing;
    switch (answer) {
        case CloseAnswer::Close:
            state_ = State::Closing;
            return CloseStep::Close;
        case CloseAnswer::Wait:
            state_ = State::Waiting;
            return CloseStep::Nothing;
        case CloseAnswer::Stay:
            state_ = State::Open;
            return CloseStep::Nothing;
    }
    return CloseStep::Nothing;
}

CloseStep CloseGuard::timer_fired(TimePoint now) {
    if (state_ != State::Asking) return CloseStep::Nothing;
    if (now < deadline_) return CloseStep::ArmTimer;
    state_ = State::Closing;
    return CloseStep::Close;
}

CloseStep CloseGuard::page_lost(TimePoint now) {
    unsaved_ = false;
    if (state_ != State::Asking && state_ != State::Waiting) return CloseStep::Nothing;
    // A page that said "wait" and then vanished will never say "close": without a new
    // deadline the close request would be dead for ever.
    state_ = State::Asking;
    deadline_ = now + kCloseAnswerTimeout;
    return CloseStep::ArmTimer;
}

std::chrono::milliseconds CloseGuard::time_left(TimePoint now) const {
    if (state_ != State::Asking || now >= deadline_) return std::chrono::milliseconds(0);
    // Rounded up, so that a timer set for it never fires before the deadline.
    const auto left = deadline_ - now;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left);
    if (ms < left) ++ms;
    return ms;
}

}  // namespace quillora
