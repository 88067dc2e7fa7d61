/*
 * Runs a private Xvfb server for the test process and drives its windows through Xlib and the
 * xdotool and convert commands. The constructor starts Xvfb, learns its display number through a
 * pipe and opens an Xlib connection. On each failure it stores a message in error_ and returns
 * early, and the fixture checks ok() before any test runs. windows_of, title and close talk to the
 * server directly. press, type_text and click run xdotool with DISPLAY set to the same name.
 * wait_until is the shared polling helper behind the tests' waits.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace quillora::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The condition is tried before the deadline check, so a zero timeout still tries once. Polls
// every 20 ms and may overrun the timeout by one sleep plus one call.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

XSession::XSession() {
    // -fbdir makes Xvfb keep its screen as an xwd file in this folder, which screenshot converts.
    frame_dir_ = fs::temp_directory_path() / ("quillora-xvfb-" + std::to_string(::getpid()));
    fs::create_directories(frame_dir_);
    int fds[2];
    if (::pipe(fds) != 0) {
        error_ = "pipe failed";
        return;
    }
    // With -displayfd Xvfb picks a free display number itself and writes it, ended by a newline,
    // to this inherited descriptor.
    const std::string fd_text = std::to_string(fds[1]);
    const std::string fbdir = frame_dir_.string();
    // -noreset: Xvfb otherwise resets whenever its last client leaves and refuses the
    // connections made meanwhile, so an app started just then finds no display.
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd_text, "-screen", "0", "1400x900x24",
                                     "-nolisten", "tcp", "-noreset", "-fbdir", fbdir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child drops the read end. The parent then closes the write end, so the read loop below
    // sees end of file if Xvfb dies without writing.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        xvfb_ = -1;
        error_ = "Xvfb could not be started (install the xvfb package)";
        return;
    }
    // Bytes are read one at a time until a newline or end of file: "99\n" gives the name ":99".
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not report its display";
        return;
    }
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) error_ = "cannot open display " + name_;
    // Windows of a killed app vanish between listing and asking about them; Xlib's default
    // handler would end the test program for that.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XSession::~XSession() {
    if (display_ != nullptr) XCloseDisplay(display_);
    // xvfb_ is -1 when the spawn failed, so no process is signalled then.
    if (xvfb_ > 0) {
        ::kill(xvfb_, SIGTERM);
        ::waitpid(xvfb_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(frame_dir_, ignored);
}

std::vector<Window> XSession::windows_of(pid_t pid) {
    std::vector<Window> found;
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    // Windows without _NET_WM_PID, or with a different value, are not returned.
    const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
    // Only direct children of the root are examined.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) {
        return found;
    }
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // Unmapped windows are skipped, so main_window counts only shown ones.
        if (!XGetWindowAttributes(display_, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr) {
            // Xlib returns format-32 properties as longs, hence the unsigned long read.
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                found.push_back(children[i]);
            }
            XFree(data);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

std::string XSession::title(Window window) {
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string text;
    // Reads _NET_WM_NAME as UTF-8, up to 4096 32-bit units. For this 8-bit property, items is the
    // byte count. The result is empty when the property is unset.
    if (XGetWindowProperty(display_, window, name, 0, 4096, False, utf8, &type, &format, &items,
                           &after, &data) == Success &&
        data != nullptr) {
        text.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return text;
}

bool XSession::press(Window window, const std::string& keys) {
    // windowfocus --sync waits until focus arrives before keys are sent. --clearmodifiers keeps
    // held modifiers from altering them.
    const std::string command = "DISPLAY=" + name_ + " xdotool windowfocus --sync " +
                                std::to_string(window) + " key --clearmodifiers " + keys;
    return std::system(command.c_str()) == 0;
}

bool XSession::type_text(Window window, const std::string& text) {
    // Only plain words are typed by the tests, so single quotes are enough.
    const std::string command = "DISPLAY=" + name_ + " xdotool windowfocus --sync " +
                                std::to_string(window) + " type --delay 40 '" + text + "'";
    return std::system(command.c_str()) == 0;
}

bool XSession::click(Window window, int x, int y) {
    // The coordinates are relative to the window's corner.
    const std::string command = "DISPLAY=" + name_ + " xdotool mousemove --window " +
                                std::to_string(window) + " " + std::to_string(x) + " " +
                                std::to_string(y) + " click 1";
    return std::system(command.c_str()) == 0;
}

void XSession::close(Window window) {
    // Sends WM_DELETE_WINDOW the way a window manager does for a close button, so the client
    // decides whether to go.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    // XFlush sends the event now, since no later call may flush the queue.
    XFlush(display_);
}

bool XSession::screenshot(const fs::path& png) {
    // XSync makes the server finish pending drawing requests before convert reads the frame file.
    XSync(display_, False);
    const std::string command =
        "convert xwd:" + (frame_dir_ / "Xvfb_screen0").string() + " " + png.string();
    return std::system(command.c_str()) == 0;
}

}  // namespace quillora::testing
