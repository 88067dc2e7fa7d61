#pragma once
// The small native window shown while the app runs in a browser: what happened, the
// address, and the buttons Open (the browser again), Quit (ends the service) and, when the
// runtime is missing, its download.
#include <windows.h>

#include <functional>
#include <string>

#include "shell/browser_fallback.h"
#include "shell/result.h"

namespace quillora::win32 {

inline constexpr const wchar_t* kFallbackWindowClass = L"QuilloraFallbackWindow";
// Control ids, for the tests that press the buttons from outside.
enum FallbackControl : int { kFallbackOpen = 101, kFallbackQuit = 102, kFallbackDownload = 103, kFallbackAddress = 104 };

class FallbackWindow {
public:
    struct Actions {
        std::function<void()> open;
        std::function<void()> quit;  // also the window's close button
        std::function<void(const std::string& url)> open_link;
    };

    FallbackWindow() = default;
    FallbackWindow(const FallbackWindow&) = delete;
    FallbackWindow& operator=(const FallbackWindow&) = delete;
    ~FallbackWindow();

    Status show(const FallbackNotice& notice, Actions actions);
    void close();
    HWND handle() const { return window_; }

private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void lay_out();

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HFONT headline_font_ = nullptr;
    FallbackNotice notice_;
    Actions actions_;
};

}  // namespace quillora::win32
