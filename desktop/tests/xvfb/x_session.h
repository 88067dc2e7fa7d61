#pragma once
// A private Xvfb server for tests and benchmarks of the real app, and the few X queries
// they need: find a process's top-level window, read its title, send keys, close it.
#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillora::testing {

class XSession {
public:
    XSession();  // starts Xvfb on a free display; check ok() afterwards
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ok() const { return display_ != nullptr; }
    const std::string& error() const { return error_; }
    const std::string& display_name() const { return name_; }

    // Top-level windows mapped by the process (by _NET_WM_PID).
    std::vector<Window> windows_of(pid_t pid);
    std::string title(Window window);
    // Keys as xdotool names them ("ctrl+comma"), typed into the focused window.
    bool press(Window window, const std::string& keys);
    // Text typed key by key into the focused window.
    bool type_text(Window window, const std::string& text);
    // A left click at (x, y) inside the window.
    bool click(Window window, int x, int y);
    // Asks the window to close as a window manager would (WM_DELETE_WINDOW).
    void close(Window window);
    // The whole screen as a PNG file.
    bool screenshot(const std::filesystem::path& png);

private:
    pid_t xvfb_ = -1;
    Display* display_ = nullptr;
    std::string name_;
    std::string error_;
    std::filesystem::path frame_dir_;
};

// Polls `condition` every 20 ms until it holds or the time is up.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace quillora::testing
