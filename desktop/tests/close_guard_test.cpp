/*
 * Runs CloseGuard through scripted events at fake steady_clock times and checks each returned
 * CloseStep and the final State. A request asks the page and starts a 3 s deadline. Close closes,
 * Wait drops the deadline, and Stay goes back to Open. A timer closes only once the deadline has
 * passed and re-arms when it fires early. A lost page restarts the deadline if a close is pending.
 * Further tests fix how time_left rounds, when a session may end given reported unsaved text, and
 * how answer strings are parsed.
 */
#include "shell/close_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using State = CloseGuard::State;

// One event at a fake time (milliseconds after the start) and what must follow from it.
struct Event {
    // The kind chooses which guard method is called, answer is read only by Answer events, and
    // expected is what that call must return.
    enum Kind { Request, Answer, Timer, Lost } kind;
    int at_ms;
    CloseAnswer answer = CloseAnswer::Close;
    CloseStep expected = CloseStep::Nothing;
};

// The helpers keep the tables short; events that are not answers carry a Close answer that is
// never read.
Event request(int at, CloseStep expected) { return {Event::Request, at, CloseAnswer::Close, expected}; }
Event answer(int at, CloseAnswer a, CloseStep expected) { return {Event::Answer, at, a, expected}; }
Event timer(int at, CloseStep expected) { return {Event::Timer, at, CloseAnswer::Close, expected}; }
Event lost(int at, CloseStep expected) { return {Event::Lost, at, CloseAnswer::Close, expected}; }

TEST(CloseGuard, SequencesOfRequestsAnswersAndTimers) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        State final_state;
    };
    const auto ask = CloseStep::AskPage;
    const auto close = CloseStep::Close;
    const auto none = CloseStep::Nothing;
    const auto arm = CloseStep::ArmTimer;
    // Times are milliseconds after the request. With the deadline at 3000 ms, a timer at 2999
    // returns ArmTimer and one at 3000 returns Close.
    const Case cases[] = {
        {"page says close", {request(0, ask), answer(100, CloseAnswer::Close, close)}, State::Closing},
        {"silent page is closed after 3 s",
         {request(0, ask), timer(2999, arm), timer(3000, close)}, State::Closing},
        // The system's timers may go off a few milliseconds early; the deadline must stand.
        {"an early timer re-arms instead of leaving the guard without one",
         {request(0, ask), timer(2984, arm), timer(2999, arm), timer(3001, close)}, State::Closing},
        {"wait stops the timer, close follows much later",
         {request(0, ask), answer(50, CloseAnswer::Wait, none), timer(3000, none),
          answer(60000, CloseAnswer::Close, close)},
         State::Closing},
        {"stay keeps the window and forgets the request",
         {request(0, ask), answer(50, CloseAnswer::Stay, none), timer(3000, none)}, State::Open},
        {"wait then stay",
         {request(0, ask), answer(50, CloseAnswer::Wait, none), answer(9000, CloseAnswer::Stay, none)},
         State::Open},
        {"a second click while asking does not ask twice",
         {request(0, ask), request(500, none), timer(3000, close)}, State::Closing},
        {"a second click while the dialog is up does not ask twice",
         {request(0, ask), answer(10, CloseAnswer::Wait, none), request(500, none)}, State::Waiting},
        {"after stay, a new request asks again with its own 3 s",
         {request(0, ask), answer(100, CloseAnswer::Stay, none), request(2000, ask),
          timer(3000, arm), timer(5000, close)},
         State::Closing},
        {"a page that said wait and then reloaded gets a fresh 3 s",
         {request(0, ask), answer(50, CloseAnswer::Wait, none), lost(60000, arm), timer(62999, arm),
          timer(63000, close)},
         State::Closing},
        {"a page lost while asked restarts the 3 s",
         {request(0, ask), lost(2000, arm), timer(3000, arm), timer(5000, close)}, State::Closing},
        {"the new page may still answer",
         {request(0, ask), answer(10, CloseAnswer::Wait, none), lost(100, arm), answer(200, CloseAnswer::Close, close)},
         State::Closing},
        {"a page lost with no close pending changes nothing",
         {lost(0, none), timer(5000, none), request(6000, ask)}, State::Asking},
        {"a page lost after the user chose to stay does not close",
         {request(0, ask), answer(10, CloseAnswer::Stay, none), lost(20, none), timer(5000, none)}, State::Open},
        {"an answer nobody asked for is ignored",
         {answer(0, CloseAnswer::Close, none), answer(10, CloseAnswer::Wait, none), timer(5000, none)},
         State::Open},
        {"a request once closing closes again",
         {request(0, ask), answer(10, CloseAnswer::Close, close), request(20, close)}, State::Closing},
        {"a late stay after the timer closed changes nothing",
         {request(0, ask), timer(3000, close), answer(3100, CloseAnswer::Stay, none)}, State::Closing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseGuard guard;
        // Each case gets a fresh guard. Times are offsets from a fixed point an hour past the
        // clock's epoch, so no real waiting happens.
        const auto start = std::chrono::steady_clock::time_point{} + 1h;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            const auto now = start + std::chrono::milliseconds(e.at_ms);
            CloseStep step = CloseStep::Nothing;
            switch (e.kind) {
                case Event::Request: step = guard.close_requested(now); break;
                case Event::Answer: step = guard.page_answered(e.answer, now); break;
                case Event::Timer: step = guard.timer_fired(now); break;
                case Event::Lost: step = guard.page_lost(now); break;
            }
            // The event index tells which step of a sequence went wrong.
            EXPECT_EQ(step, e.expected) << "event " << i;
        }
        EXPECT_EQ(guard.state(), c.final_state);
    }
}

// time_left is 0 with nothing pending and kCloseAnswerTimeout right after a request. A part of a
// millisecond rounds up, so 2999.5 ms gives 1 ms and a timer set for it cannot fire before the
// deadline. At 3000 ms and after Wait it is 0.
TEST(CloseGuard, TimeLeftNeverEndsBeforeTheDeadline) {
    CloseGuard guard;
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    EXPECT_EQ(guard.time_left(start), 0ms);
    guard.close_requested(start);
    EXPECT_EQ(guard.time_left(start), kCloseAnswerTimeout);
    // A fraction of a millisecond left is a whole millisecond: a timer set for it fires late.
    EXPECT_EQ(guard.time_left(start + 2999ms + 500us), 1ms);
    EXPECT_EQ(guard.time_left(start + 3000ms), 0ms);
    guard.page_answered(CloseAnswer::Wait, start);
    EXPECT_EQ(guard.time_left(start), 0ms);  // waiting runs no timer
}

// The session may end at once unless the page holds unsaved text.
TEST(CloseGuard, SessionEndDependsOnWhatThePageReported) {
    // may_end_session is false only while unsaved text was reported and not cleared, and no Close
    // answer has arrived. An asked page still blocks, and page_lost clears the flag.
    const auto now = std::chrono::steady_clock::time_point{} + 1h;
    struct Case {
        const char* name;
        // Captureless lambdas convert to this function pointer; the auto parameter is deduced as
        // the time_point.
        void (*events)(CloseGuard&, std::chrono::steady_clock::time_point);
        bool may_end;
    };
    const Case cases[] = {
        {"nothing reported", [](CloseGuard&, auto) {}, true},
        {"unsaved", [](CloseGuard& g, auto) { g.page_reported_unsaved(true); }, false},
        {"unsaved, then saved",
         [](CloseGuard& g, auto) {
             g.page_reported_unsaved(true);
             g.page_reported_unsaved(false);
         },
         true},
        {"unsaved, and the page agreed to close",
         [](CloseGuard& g, auto t) {
             g.page_reported_unsaved(true);
             g.close_requested(t);
             g.page_answered(CloseAnswer::Close, t);
         },
         true},
        {"unsaved, the page is asked", [](CloseGuard& g, auto t) {
             g.page_reported_unsaved(true);
             g.close_requested(t);
         },
         false},
        // The new page reports its own state; what the old one held is in the service.
        {"unsaved, then the page was lost",
         [](CloseGuard& g, auto t) {
             g.page_reported_unsaved(true);
             g.page_lost(t);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseGuard guard;
        // Each case's events run on a fresh guard before the check.
        c.events(guard, now);
        EXPECT_EQ(guard.may_end_session(), c.may_end);
    }
}

// Only the exact lowercase words parse. A capital letter, a trailing space, an unknown word or ""
// gives nullopt.
TEST(CloseGuard, AnswersAreParsedStrictly) {
    EXPECT_EQ(parse_close_answer("close"), CloseAnswer::Close);
    EXPECT_EQ(parse_close_answer("wait"), CloseAnswer::Wait);
    EXPECT_EQ(parse_close_answer("stay"), CloseAnswer::Stay);
    for (const char* bad : {"", "Close", "close ", "cancel"}) EXPECT_FALSE(parse_close_answer(bad)) << bad;
}

}  // namespace
}  // namespace quillora
