#pragma once
// What happens when the user (or the session) asks to close the main window: the page is
// asked first, so that it can store a snapshot or offer to save, and the window closes
// when the page says so, or when it stays silent for three seconds.
#include <chrono>
#include <optional>
#include <string>

namespace quillora {

// Evaluated in the page to ask it; it answers with the bridge call window.answerClose.
inline constexpr const char* kBeforeCloseScript =
    "window.dispatchEvent(new CustomEvent('quillora:before-close'))";
inline constexpr std::chrono::milliseconds kCloseAnswerTimeout{3000};

// The page's answer: close now; wait (a dialog is up, no timer); stay (the user cancelled).
enum class CloseAnswer { Close, Wait, Stay };

std::optional<CloseAnswer> parse_close_answer(const std::string& text);

// What the backend must do after an event.
enum class CloseStep {
    Nothing,
    AskPage,   // evaluate kBeforeCloseScript and arm a timer for time_left()
    ArmTimer,  // (re-)arm the timer for time_left(); the page is not asked again
    Close,     // close the window now
};

class CloseGuard {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    enum class State { Open, Asking, Waiting, Closing };

    // The window's close button, Alt+F4, the menu's Exit or the session ending.
    CloseStep close_requested(TimePoint now);
    CloseStep page_answered(CloseAnswer answer, TimePoint now);
    // The armed timer went off. A system timer may fire a little early: then the guard asks
    // for the rest of the time instead of dropping the deadline.
    CloseStep timer_fired(TimePoint now);
    // The page that was asked is gone (a reload, a navigation, a crashed render process):
    // whatever it answered no longer holds, so a pending close gets a fresh deadline.
    CloseStep page_lost(TimePoint now);

    // The page reports whether it holds unsaved text; a new page starts clean.
    void page_reported_unsaved(bool unsaved) { unsaved_ = unsaved; }
    bool unsaved() const { return unsaved_; }
    // Whether the session may end without asking the page first.
    bool may_end_session() const { return !unsaved_ || state_ == State::Closing; }

    State state() const { return state_; }
    // Until the deadline of the current request; zero when none is running.
    std::chrono::milliseconds time_left(TimePoint now) const;

private:
    State state_ = State::Open;
    TimePoint deadline_{};
    bool unsaved_ = false;
};

}  // namespace quillora
