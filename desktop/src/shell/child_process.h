#pragma once
// The process launcher: starts the service with piped standard streams and reports its
// output and end through a channel. Each platform implements start_child.
#include <memory>

#include "shell/launch_settings.h"
#include "shell/result.h"
#include "shell/service_events.h"

namespace quillora {

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // Forced termination without a shutdown request and without waiting; a child that has
    // already ended is left alone.
    virtual void kill() = 0;
    virtual long id() const = 0;
};

// Starts the child; its output is drained on threads of the launcher from the start and
// delivered to `events` until both pipes close and the child has ended. The child never
// outlives the shell, even when the shell itself is killed.
Result<std::unique_ptr<ChildProcess>> start_child(const LaunchSettings& settings,
                                                  std::shared_ptr<ServiceEventChannel> events);

}  // namespace quillora
