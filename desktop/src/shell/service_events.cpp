#include "shell/service_events.h"

namespace quillora {

void ServiceEventChannel::send(ServiceEvent event) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(event));
    }
    changed_.notify_all();
}

void ServiceEventChannel::add_sender() {
    std::lock_guard lock(mutex_);
    ++senders_;
}

void ServiceEventChannel::sender_done() {
    {
        std::lock_guard lock(mutex_);
        --senders_;
    }
    changed_.notify_all();
}

std::optional<ServiceEvent> ServiceEventChannel::receive() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !queue_.empty() || senders_ <= 0; });
    if (queue_.empty()) return std::nullopt;
    ServiceEvent event = std::move(queue_.front());
    queue_.pop_front();
    return event;
}

std::string describe_termination(const std::optional<int>& exit_code,
                                 const std::optional<int>& signal) {
    auto show = [](const std::optional<int>& v) { return v ? std::to_string(*v) : "none"; };
    return "exit code " + show(exit_code) + ", signal " + show(signal);
}

void drain_service_events(ServiceEventChannel& channel, std::ostream& diagnostics) {
    while (auto event = channel.receive()) {
        switch (event->kind) {
            case ServiceEvent::Kind::StdoutLine:
            case ServiceEvent::Kind::StderrLine:
                break;
            case ServiceEvent::Kind::Error:
                diagnostics << "[sidecar] " << event->text << '\n' << std::flush;
                break;
            case ServiceEvent::Kind::Terminated:
                diagnostics << "[sidecar] terminated: "
                            << describe_termination(event->exit_code, event->signal) << '\n'
                            << std::flush;
                break;
        }
    }
}

}  // namespace quillora
