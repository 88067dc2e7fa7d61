#pragma once
#include "shell/backend.h"
#include "shell/service_launcher.h"

namespace quillora {

// The program: start-up step on the loop's ready signal, menu commands into the page, the
// failure report on a failed start (exit status 1), the service killed at exit.
int run_shell(Backend& backend);
// The same with the launch sequence's platform pieces given (tests).
int run_shell(Backend& backend, LaunchSteps steps);

// The failure report: crash-log entry plus the modal dialog.
void report_startup_failure(Backend& backend, const std::optional<std::string>& detail);

}  // namespace quillora
