#pragma once
// What the shell asks of a window toolkit. One implementation per platform (gtk/ on Linux);
// everything the shell decides stays out of it.
#include <functional>
#include <string>

#include "shell/app_menu.h"
#include "shell/result.h"

namespace quillora {

class Backend {
public:
    virtual ~Backend() = default;

    // Runs the event loop. `on_ready` runs once, before any other event; `on_exit` once
    // the loop has ended. Returns the exit status.
    virtual int run(const std::function<void()>& on_ready, const std::function<void()>& on_exit) = 0;
    virtual void request_exit(int status) = 0;

    // The menu of every window, also of one already prepared; `on_command` receives the
    // identifiers of command items.
    virtual Status install_menu(const AppMenu& menu,
                                std::function<void(const std::string& id)> on_command) = 0;

    // Creates window "main", hidden, with its web view and the page bridge, and sets the web
    // view's processes going, so that they start while the service does. A problem the app
    // can live with (no web view: the app goes to a browser) is kept for show_main_window.
    // The bridge gives the page `access_token`, the key of the service's actions.
    virtual Status prepare_main_window(const std::string& access_token) = 0;
    // Loads `url` in the prepared window and shows it (a browser gets it with the key).
    virtual Status show_main_window(const std::string& url) = 0;

    // Runs `call` on the loop's thread once the loop gets to it; any thread may post. A call
    // still waiting when the loop has ended is dropped.
    virtual void post(std::function<void()> call) = 0;

    // Fire and forget: no result is awaited, errors are dropped, a missing window is fine.
    virtual void evaluate_script(const std::string& window_label, const std::string& script) = 0;

    // Modal error box without owner window; returns once dismissed.
    virtual void show_error_box(const std::string& title, const std::string& text) = 0;

    // Brings the window of another running copy of the app to the front, restored if it was
    // minimised; false when no such window is found.
    virtual bool bring_open_app_forward() = 0;
};

}  // namespace quillora
