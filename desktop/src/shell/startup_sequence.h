#pragma once
// The order of the start-up's two halves. The service starts on a worker thread while the
// window and its web view are made, hidden, on the loop's thread: the web view's own
// processes take longer to start than the service, so neither waits for the other. The page
// is loaded and the window shown once both halves are done; a failed start shows only the
// failure report, never a window with a broken page.
#include <cstdint>
#include <optional>
#include <string>

#include "shell/result.h"

namespace quillora {

enum class StartupAction {
    Wait,           // the other half is still running
    ShowPage,       // load `url` in the prepared window and show it
    ReportFailure,  // the start failed: the failure report, then exit status 1
    Nothing,        // the start has already been decided; this event changes nothing
};

struct StartupStep {
    StartupAction action = StartupAction::Wait;
    std::string url;           // with ShowPage
    std::optional<Failure> failure;  // with ReportFailure

    bool operator==(const StartupStep&) const = default;
};

class StartupSequence {
public:
    // The window and its web view are ready to load a page, or could not be made.
    StartupStep window_prepared(const Status& prepared);
    // The service answers on `port`, or did not start.
    StartupStep service_ready(std::uint16_t port);
    StartupStep service_failed(const Failure& failure);

private:
    enum class Half { Running, Done, Failed };
    StartupStep next();

    Half window_ = Half::Running;
    Half service_ = Half::Running;
    std::uint16_t port_ = 0;
    std::optional<Failure> failure_;
    bool decided_ = false;
};

// The page's address for a service on `port`.
std::string app_url(std::uint16_t port);

}  // namespace quillora
