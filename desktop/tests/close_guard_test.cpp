#include "shell/close_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using State = CloseGuard::State;

// One event at a fake time (milliseconds after the start) and what must follow from it.
struct Event {
    enum Kind { Request, Answer, Timer } kind;
    int at_ms;
    CloseAnswer answer = CloseAnswer::Close;
    CloseStep expected = CloseStep::Nothing;
};

Event request(int at, CloseStep expected) { return {Event::Request, at, CloseAnswer::Close, expected}; }
Event answer(int at, CloseAnswer a, CloseStep expected) { return {Event::Answer, at, a, expected}; }
Event timer(int at, CloseStep expected) { return {Event::Timer, at, CloseAnswer::Close, expected}; }

TEST(CloseGuard, SequencesOfRequestsAnswersAndTimers) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        State final_state;
    };
    const auto ask = CloseStep::AskPage;
    const auto close = CloseStep::Close;
    const auto none = CloseStep::Nothing;
    const Case cases[] = {
        {"page says close", {request(0, ask), answer(100, CloseAnswer::Close, close)}, State::Closing},
        {"silent page is closed after 3 s",
         {request(0, ask), timer(2999, none), timer(3000, close)}, State::Closing},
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
          timer(3000, none), timer(5000, close)},
         State::Closing},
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
        const auto start = std::chrono::steady_clock::time_point{} + 1h;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            const auto now = start + std::chrono::milliseconds(e.at_ms);
            CloseStep step = CloseStep::Nothing;
            switch (e.kind) {
                case Event::Request: step = guard.close_requested(now); break;
                case Event::Answer: step = guard.page_answered(e.answer, now); break;
                case Event::Timer: step = guard.timer_fired(now); break;
            }
            EXPECT_EQ(step, e.expected) << "event " << i;
        }
        EXPECT_EQ(guard.state(), c.final_state);
    }
}

TEST(CloseGuard, AnswersAreParsedStrictly) {
    EXPECT_EQ(parse_close_answer("close"), CloseAnswer::Close);
    EXPECT_EQ(parse_close_answer("wait"), CloseAnswer::Wait);
    EXPECT_EQ(parse_close_answer("stay"), CloseAnswer::Stay);
    for (const char* bad : {"", "Close", "close ", "cancel"}) EXPECT_FALSE(parse_close_answer(bad)) << bad;
}

}  // namespace
}  // namespace quillora
