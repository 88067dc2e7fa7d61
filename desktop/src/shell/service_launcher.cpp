/*
 * Starts the service child and keeps its handle. launch_service finds the program, web root and
 * executable, then loops over ports: for each it starts a child, drains its events on a detached
 * thread into a ServiceTrail, and waits for readiness through the steps. ServiceChild holds the
 * one child under a mutex, so the worker thread that hands it over and the exit that stops it can
 * meet in either order. default_launch_steps wires the steps to the remembered-port file, the
 * loopback port checks and the readiness probe.
 */
#include "shell/service_launcher.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

#include "shell/install_layout.h"
#include "shell/env.h"
#include "shell/loopback_tcp.h"
#include "shell/port_memory.h"
#include "shell/portable_mode.h"
#include "shell/readiness_probe.h"
#include "shell/startup_messages.h"

namespace quillora {

// Once stop_for_good has run, a child handed over is killed instead of kept, and the kill happens
// outside the lock.
void ServiceChild::hold(std::unique_ptr<ChildProcess> child) {
    {
        std::lock_guard lock(mutex_);
        if (!stopped_for_good_) {
            child_ = std::move(child);
            return;
        }
    }
    if (child) child->kill();
}

void ServiceChild::stop() {
    std::unique_ptr<ChildProcess> child;
    {
        std::lock_guard lock(mutex_);
        // The handle is moved out under the lock and killed afterwards, so a second stop finds
        // nothing and the kill does not hold the mutex.
        child = std::move(child_);
    }
    if (child) child->kill();
}

void ServiceChild::stop_for_good() {
    {
        std::lock_guard lock(mutex_);
        // The flag is set before stop(), so a hold() that comes later from the worker thread kills
        // its child rather than keeping it.
        stopped_for_good_ = true;
    }
    stop();
}

bool ServiceChild::holds() const {
    std::lock_guard lock(mutex_);
    return child_ != nullptr;
}

namespace {

std::optional<std::filesystem::path> state_file() {
    std::error_code ec;
    auto temp = std::filesystem::temp_directory_path(ec);
    // When the temp folder cannot be found, an empty path is passed on instead of failing.
    if (ec) temp.clear();
    return port_state_file(shell_environment(), temp);
}

}  // namespace

std::function<std::optional<std::string>()> ended_service_text(std::uint16_t port,
                                                              ServiceTrail& trail) {
    // The lambda keeps a reference to the trail, so the trail must outlive every call;
    // launch_service keeps it alive across wait.
    return [port, &trail]() -> std::optional<std::string> {
        // Returns nothing while the child runs; after its end, it waits at most 300 ms for the
        // drain to finish so the last lines appear in the message.
        auto ended = trail.ended(std::chrono::milliseconds(300));
        if (!ended) return std::nullopt;
        return messages::service_ended_early(port, *ended, trail.last_lines());
    };
}

LaunchSteps default_launch_steps() {
    LaunchSteps steps;
    steps.pick_port = [](const std::vector<std::uint16_t>& tried) {
        const auto file = state_file();
        const auto remembered = file ? read_remembered_port(*file) : std::nullopt;
        // choose_port gets the remembered port (none without a state file or a stored port), a
        // test that refuses ports already tried or not free on loopback, and pick_free_port.
        return choose_port(remembered,
                           [&tried](std::uint16_t port) {
                               if (std::find(tried.begin(), tried.end(), port) != tried.end()) return false;
                               const bool free = loopback_port_free(port);
                               if (!free) std::cerr << "[quillora] port " << port << " is taken\n";
                               return free;
                           },
                           pick_free_port);
    };
    steps.program = program_path;
    steps.wait = [](std::uint16_t port, const std::string& access_token, ServiceTrail& trail) {
        return wait_for_service(port, {}, ended_service_text(port, trail), access_token);
    };
    steps.remember_port = [](std::uint16_t port) {
        const auto file = state_file();
        if (!file) return;
        // Losing the port only costs the next start its stored page state.
        if (auto saved = remember_port(*file, port); !saved) {
            std::cerr << "[quillora] port not remembered: " << saved.error() << '\n';
        }
    };
#ifdef _WIN32
    // Only Windows builds add .exe when looking for the executable; elsewhere the suffix stays
    // empty.
    steps.executable_suffix = ".exe";
#endif
    return steps;
}

Result<LaunchedService> launch_service(ServiceChild& service, const LaunchSteps& steps,
                                       const std::string& access_token) {
    const auto program = steps.program();
    auto web_root = web_root_beside(program);
    // Failures before the port loop end the launch at once, with that step's own failure.
    if (!web_root) return web_root.failure();

    auto executable = locate_service(program, steps.executable_suffix);
    if (!executable) return executable.failure();
    // The portable data folder is looked up only when the program's path is known; otherwise
    // nullopt is passed on.
    const std::optional<std::filesystem::path> portable =
        program ? portable_data_folder(program.value()) : std::nullopt;

    // tried holds every port used so far, so pick_port is never handed one twice, and its size
    // counts the attempts against kPortAttempts.
    std::vector<std::uint16_t> tried;
    for (;;) {
        auto port = steps.pick_port(tried);
        if (!port) return port.failure();
        tried.push_back(port.value());

        // Each attempt gets a fresh channel and trail, so an earlier child's lines and end are not
        // read as this one's. Both are shared_ptrs because the detached drain thread may outlive
        // this iteration.
        auto events = std::make_shared<ServiceEventChannel>();
        auto child = start_child(service_launch_settings(executable.value(), port.value(), web_root.value(),
                                                         access_token, current_environment(),
                                                         portable_service_environment(portable)),
                                 events);
        if (!child) return child.failure();
        // The child is handed over before the wait, so it is killed at exit even when the probe
        // fails.
        service.hold(std::move(child.value()));

        auto trail = std::make_shared<ServiceTrail>();
        std::thread([events, trail] { drain_service_events(*events, std::cerr, trail.get()); }).detach();

        auto ready = steps.wait(port.value(), access_token, *trail);
        if (ready) {
            // remember_port may be left empty in a LaunchSteps, so it is called only when set.
            if (steps.remember_port) steps.remember_port(port.value());
            return LaunchedService{port.value(), ready.value()};
        }
        // Checked before the port rule: a data folder already in use ends the launch as not a
        // fault and open elsewhere, and no other port is tried.
        if (trail->exit_code() == kServiceDataFolderInUseExit) {
            return Failure{messages::data_folder_in_use(), false, /*not_a_fault=*/true, /*open_elsewhere=*/true};
        }
        // A port that looked free but was not (another program's socket, taken a moment
        // later) costs one more try on the next port, not the start.
        if (trail->exit_code() != kServicePortTakenExit || tried.size() >= kPortAttempts) {
            return ready.failure();
        }
        std::cerr << "[quillora] the service could not listen on port " << port.value()
                  << "; trying another\n";
        // The failed child is stopped before the next pick, so only one child is held at a time.
        service.stop();
    }
}

}  // namespace quillora
