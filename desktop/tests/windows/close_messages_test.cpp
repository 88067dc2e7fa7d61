// The main window's close handling with the page faked: a message-only window runs the
// same message code as the real one, and the fake page answers through page_answered.
#include "platform/win32/close_messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace quillora::win32 {
namespace {

using namespace std::chrono_literals;

struct FakePage {
    int asked = 0;
    int closed = 0;
};

class TestWindow {
public:
    TestWindow() {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"QuilloraCloseTest";
        RegisterClassExW(&window_class);
        hwnd = CreateWindowExW(0, L"QuilloraCloseTest", L"t", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        messages = std::make_unique<CloseMessages>(
            hwnd, CloseMessages::Actions{[this] { ++page.asked; },
                                         [this] {
                                             ++page.closed;
                                             DestroyWindow(hwnd);
                                         }});
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TestWindow() {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }

    // Runs the thread's message loop for a while, as the shell's loop would.
    static void pump_for(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            Sleep(10);
        }
    }

    bool open() const { return IsWindow(hwnd) != FALSE; }

    HWND hwnd = nullptr;
    FakePage page;
    std::unique_ptr<CloseMessages> messages;

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr && self->messages) {
            if (auto result = self->messages->handle(message, wparam, lparam)) return *result;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
};

TEST(Win32CloseMessages, CloseAsksThePageAndASilentPageIsClosedAfterThreeSeconds) {
    TestWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    const auto asked_at = std::chrono::steady_clock::now();
    SendMessageW(window.hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(window.page.asked, 1);
    EXPECT_TRUE(window.open());
    // A second close (Alt+F4 again) does not ask twice.
    SendMessageW(window.hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(window.page.asked, 1);
    TestWindow::pump_for(2500ms);
    EXPECT_TRUE(window.open());
    TestWindow::pump_for(1300ms);
    EXPECT_FALSE(window.open());
    EXPECT_EQ(window.page.closed, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - asked_at, 3000ms);
}

TEST(Win32CloseMessages, ThePagesAnswersDecide) {
    {
        SCOPED_TRACE("close");
        TestWindow window;
        SendMessageW(window.hwnd, WM_CLOSE, 0, 0);
        window.messages->page_answered(CloseAnswer::Close);
        EXPECT_TRUE(window.open());  // posted, not destroyed inside the page's handler
        TestWindow::pump_for(100ms);
        EXPECT_FALSE(window.open());
    }
    {
        SCOPED_TRACE("wait, then close much later");
        TestWindow window;
        SendMessageW(window.hwnd, WM_CLOSE, 0, 0);
        window.messages->page_answered(CloseAnswer::Wait);
        TestWindow::pump_for(3500ms);
        EXPECT_TRUE(window.open());
        window.messages->page_answered(CloseAnswer::Close);
        TestWindow::pump_for(100ms);
        EXPECT_FALSE(window.open());
    }
    {
        SCOPED_TRACE("stay");
        TestWindow window;
        SendMessageW(window.hwnd, WM_CLOSE, 0, 0);
        window.messages->page_answered(CloseAnswer::Stay);
        TestWindow::pump_for(3500ms);
        EXPECT_TRUE(window.open());
        EXPECT_EQ(window.page.closed, 0);
        SendMessageW(window.hwnd, WM_CLOSE, 0, 0);
        EXPECT_EQ(window.page.asked, 2);
    }
}

TEST(Win32CloseMessages, SessionEndWithUnsavedTextWaitsForThePageThenEnds) {
    TestWindow window;
    window.messages->page_reported_unsaved(true);
    EXPECT_EQ(SendMessageW(window.hwnd, WM_QUERYENDSESSION, 0, 0), FALSE);
    EXPECT_EQ(window.page.asked, 1);
    EXPECT_TRUE(window.open());
    window.messages->page_answered(CloseAnswer::Close);
    EXPECT_EQ(SendMessageW(window.hwnd, WM_QUERYENDSESSION, 0, 0), TRUE);

    TestWindow ending;
    ending.messages->page_reported_unsaved(true);
    SendMessageW(ending.hwnd, WM_QUERYENDSESSION, 0, 0);
    // The user chose to end the session anyway: the window goes at once.
    SendMessageW(ending.hwnd, WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(ending.open());

    TestWindow cancelled;
    SendMessageW(cancelled.hwnd, WM_ENDSESSION, FALSE, 0);
    EXPECT_TRUE(cancelled.open());
    EXPECT_EQ(cancelled.page.asked, 0);
}

// With nothing unsaved the session (or an installer closing the program through the restart
// manager) is not held up: TRUE at once, no question to the page, and the end closes.
TEST(Win32CloseMessages, SessionEndWithNothingUnsavedGoesAtOnce) {
    struct Case {
        const char* name;
        bool report_dirty_then_clean;
        LPARAM reason;
    };
    const Case cases[] = {
        {"shutdown, nothing ever reported", false, 0},
        {"shutdown after the text was saved", true, 0},
        {"installer (ENDSESSION_CLOSEAPP)", false, ENDSESSION_CLOSEAPP},
        {"log off", true, static_cast<LPARAM>(ENDSESSION_LOGOFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window;
        if (c.report_dirty_then_clean) {
            window.messages->page_reported_unsaved(true);
            window.messages->page_reported_unsaved(false);
        }
        EXPECT_EQ(SendMessageW(window.hwnd, WM_QUERYENDSESSION, 0, c.reason), TRUE);
        EXPECT_EQ(window.page.asked, 0);
        SendMessageW(window.hwnd, WM_ENDSESSION, TRUE, c.reason);
        EXPECT_FALSE(window.open());
        EXPECT_EQ(window.page.closed, 1);
    }
}

// A WM_TIMER that comes before the deadline (the system's timers are not exact, and any
// code may post one) must not leave the close request without a timer.
TEST(Win32CloseMessages, AnEarlyTimerMessageDoesNotStrandTheRequest) {
    TestWindow window;
    const auto asked_at = std::chrono::steady_clock::now();
    SendMessageW(window.hwnd, WM_CLOSE, 0, 0);
    TestWindow::pump_for(1000ms);
    PostMessageW(window.hwnd, WM_TIMER, kCloseAnswerTimerId, 0);
    TestWindow::pump_for(1000ms);
    EXPECT_TRUE(window.open());
    TestWindow::pump_for(1500ms);
    EXPECT_FALSE(window.open());
    EXPECT_GE(std::chrono::steady_clock::now() - asked_at, 3000ms);
}

// A page that said "wait" (its dialog is up) and then reloaded or crashed will never answer;
// the close goes through 3 s after the page was lost.
TEST(Win32CloseMessages, APageLostWhileWaitingClosesAfterAFreshTimeout) {
    TestWindow window;
    SendMessageW(window.hwnd, WM_CLOSE, 0, 0);
    window.messages->page_answered(CloseAnswer::Wait);
    TestWindow::pump_for(3500ms);
    EXPECT_TRUE(window.open());
    const auto lost_at = std::chrono::steady_clock::now();
    window.messages->page_lost();
    TestWindow::pump_for(2500ms);
    EXPECT_TRUE(window.open());
    TestWindow::pump_for(1000ms);
    EXPECT_FALSE(window.open());
    EXPECT_GE(std::chrono::steady_clock::now() - lost_at, 3000ms);
}

}  // namespace
}  // namespace quillora::win32
