#include "shell/service_launcher.h"

#include <iostream>
#include <thread>

#include "shell/install_layout.h"
#include "shell/loopback_tcp.h"
#include "shell/readiness_probe.h"
#include "shell/startup_messages.h"

namespace quillora {

void ServiceChild::hold(std::unique_ptr<ChildProcess> child) {
    std::lock_guard lock(mutex_);
    child_ = std::move(child);
}

void ServiceChild::stop() {
    std::unique_ptr<ChildProcess> child;
    {
        std::lock_guard lock(mutex_);
        child = std::move(child_);
    }
    if (child) child->kill();
}

bool ServiceChild::holds() const {
    std::lock_guard lock(mutex_);
    return child_ != nullptr;
}

LaunchSteps default_launch_steps() {
    LaunchSteps steps;
    steps.pick_port = pick_free_port;
    steps.program = program_path;
    steps.wait = [](std::uint16_t port) { return wait_for_service(port); };
#ifdef _WIN32
    steps.executable_suffix = ".exe";
#endif
    return steps;
}

Result<LaunchedService> launch_service(ServiceChild& service, const LaunchSteps& steps) {
    auto port = steps.pick_port();
    if (!port) return port.failure();

    const auto program = steps.program();
    auto web_root = web_root_beside(program);
    if (!web_root) return web_root.failure();

    auto executable = locate_service(program, steps.executable_suffix);
    if (!executable) return executable.failure();

    auto events = std::make_shared<ServiceEventChannel>();
    auto child = start_child(service_launch_settings(executable.value(), port.value(),
                                                     web_root.value(), current_environment()),
                             events);
    if (!child) return child.failure();
    service.hold(std::move(child.value()));

    std::thread([events] { drain_service_events(*events, std::cerr); }).detach();

    auto ready = steps.wait(port.value());
    if (!ready) return ready.failure();
    return LaunchedService{port.value(), ready.value()};
}

}  // namespace quillora
