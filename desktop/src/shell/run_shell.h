#pragma once
#include "shell/backend.h"

namespace quillora {

// The program: start-up step on the loop's ready signal, menu commands into the page, the
// failure report on a failed start (exit status 1), the service killed at exit.
int run_shell(Backend& backend);

// The failure report: crash-log entry plus the modal dialog.
void report_startup_failure(Backend& backend, const std::optional<std::string>& detail);

}  // namespace quillora
