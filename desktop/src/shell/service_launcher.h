#pragma once
// The launch sequence: free port, web root, service executable, child, drain, probe.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/child_process.h"
#include "shell/result.h"

namespace quillora {

// The launched service, held for the application's life so that the exit can kill it.
class ServiceChild {
public:
    void hold(std::unique_ptr<ChildProcess> child);
    // Takes the handle out and kills the process; nothing happens when there is none.
    void stop();
    // As stop(), and every child handed over later is killed at once: the service is started
    // on a worker thread, which may hand over a child after the application has ended.
    void stop_for_good();
    bool holds() const;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<ChildProcess> child_;
    bool stopped_for_good_ = false;
};

// The pieces of the sequence that come from the platform; tests replace them.
// The service's exit status when it cannot listen on the port it was given: another program
// took the port between the shell's check and the service's bind, so another port may work.
inline constexpr int kServicePortTakenExit = 75;
// The service's exit status when another service keeps its data folder: the writer has the
// app open already, and a second one on the same data would not see the first one's changes.
inline constexpr int kServiceDataFolderInUseExit = 73;
// Ports tried before the service is given up on as unable to listen.
inline constexpr int kPortAttempts = 3;

struct LaunchSteps {
    // A port to start the service on, none of `tried`.
    std::function<Result<std::uint16_t>(const std::vector<std::uint16_t>& tried)> pick_port;
    std::function<Result<std::filesystem::path>()> program;
    // Waits for the service on the port, which wants `access_token`; `trail` tells when it
    // has ended and how.
    std::function<Result<int>(std::uint16_t port, const std::string& access_token, ServiceTrail& trail)> wait;
    // Called with the port once the service is ready, so the next start can reuse it.
    std::function<void(std::uint16_t)> remember_port;
    std::string executable_suffix;
};

LaunchSteps default_launch_steps();

// The probe's test for an ended service: the failure text naming its end and last lines.
std::function<std::optional<std::string>()> ended_service_text(std::uint16_t port,
                                                              ServiceTrail& trail);

struct LaunchedService {
    std::uint16_t port = 0;
    int probe_attempts = 0;
};

// Runs the sequence; the first failure stops it. A started child stays in `service` even
// when the probe fails, so that the exit which follows kills it. The service is given
// `access_token` (see access_token.h).
Result<LaunchedService> launch_service(ServiceChild& service, const LaunchSteps& steps,
                                       const std::string& access_token);

}  // namespace quillora
