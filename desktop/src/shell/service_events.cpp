/*
 * Carries what the launcher reports about the service child to one draining thread. LineSender
 * cuts pipe bytes into line events, ServiceEventChannel queues them under a mutex and wakes
 * receive(), and drain_service_events consumes them until every added sender is done and the queue
 * is empty. The drain copies output lines and the termination into a ServiceTrail. Another thread
 * can call the trail's ended() to wait briefly for the channel to close, so that the last lines
 * are in place before it reads them.
 */
#include "shell/service_events.h"

#include <algorithm>

namespace quillora {

void ServiceEventChannel::send(ServiceEvent event) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(event));
    }
    // Notified outside the lock; a waiting receive() rechecks its condition under the mutex, so an
    // event sent before the wait began is not missed.
    changed_.notify_all();
}

void ServiceEventChannel::add_sender() {
    std::lock_guard lock(mutex_);
    ++senders_;
}

// The last sender_done brings senders_ to 0, which lets receive() return nothing once the queue is
// empty; the wake is needed for a receiver already asleep on an empty queue.
void ServiceEventChannel::sender_done() {
    {
        std::lock_guard lock(mutex_);
        --senders_;
    }
    changed_.notify_all();
}

std::optional<ServiceEvent> ServiceEventChannel::receive() {
    std::unique_lock lock(mutex_);
    // Queued events are still handed out after every sender is done; only an empty queue with no
    // senders ends the channel. Since senders_ starts at 0, a receive() before any add_sender()
    // returns nothing at once.
    changed_.wait(lock, [&] { return !queue_.empty() || senders_ <= 0; });
    if (queue_.empty()) return std::nullopt;
    ServiceEvent event = std::move(queue_.front());
    queue_.pop_front();
    return event;
}

void LineSender::feed(const char* data, std::size_t size) {
    pending_.append(data, size);
    // Complete lines are sent in order, and bytes after the last newline wait in pending_ for the
    // next feed: for "a\r\nb" the event "a" is sent and "b" stays.
    for (size_t eol; (eol = pending_.find('\n')) != std::string::npos;) {
        std::string line = pending_.substr(0, eol);
        // Only one trailing CR is removed, so "\r\n" ends a line like "\n"; a CR elsewhere in the
        // line is kept.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        events_.send(ServiceEvent::of(kind_, std::move(line)));
        pending_.erase(0, eol + 1);
    }
}

void LineSender::finish() {
    // A last line without a newline is sent as it is; when the data ended with a newline nothing
    // is left and nothing is sent.
    if (!pending_.empty()) events_.send(ServiceEvent::of(kind_, std::move(pending_)));
    pending_.clear();
}

std::string describe_termination(const std::optional<int>& exit_code,
                                 const std::optional<int>& signal) {
    // Exit code 0 and no signal give "exit code 0, signal none".
    auto show = [](const std::optional<int>& v) { return v ? std::to_string(*v) : "none"; };
    return "exit code " + show(exit_code) + ", signal " + show(signal);
}

void ServiceTrail::add_line(const std::string& line) {
    // Cuts at kKeptLineBytes, then backs up while the byte at the cut is a continuation byte
    // (10xxxxxx). For 399 ASCII bytes followed by a 3-byte character, the cut at 400 falls on a
    // continuation byte and moves back to 399, so the whole character is dropped.
    size_t keep = std::min(line.size(), kKeptLineBytes);
    // Never cut a UTF-8 sequence in two.
    while (keep < line.size() && keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    std::lock_guard lock(mutex_);
    lines_.push_back(line.substr(0, keep));
    // Only the newest kKeptLines lines stay; the oldest is dropped first.
    if (lines_.size() > kKeptLines) lines_.pop_front();
}

void ServiceTrail::terminated(std::string description, std::optional<int> exit_code) {
    {
        std::lock_guard lock(mutex_);
        termination_ = std::move(description);
        exit_code_ = exit_code;
    }
    changed_.notify_all();
}

void ServiceTrail::closed() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

std::optional<std::string> ServiceTrail::ended(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    if (!termination_) return std::nullopt;
    // Nothing is returned while the child runs. After its end, this waits up to grace for
    // closed(), the drain's last act, so that lines still queued are in last_lines(); on timeout
    // the description is returned anyway.
    changed_.wait_for(lock, grace, [&] { return closed_; });
    return termination_;
}

std::optional<int> ServiceTrail::exit_code() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
}

std::vector<std::string> ServiceTrail::last_lines() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

void drain_service_events(ServiceEventChannel& channel, std::ostream& diagnostics,
                          ServiceTrail* trail) {
    // Runs until receive() reports the channel closed: every sender done and the queue empty.
    while (auto event = channel.receive()) {
        switch (event->kind) {
            case ServiceEvent::Kind::StdoutLine:
            case ServiceEvent::Kind::StderrLine:
                if (trail != nullptr) trail->add_line(event->text);
                break;
            case ServiceEvent::Kind::Error:
                diagnostics << "[sidecar] " << event->text << '\n' << std::flush;
                break;
            case ServiceEvent::Kind::Terminated:
                diagnostics << "[sidecar] terminated: "
                            << describe_termination(event->exit_code, event->signal) << '\n'
                            << std::flush;
                if (trail != nullptr) {
                    // The exit code goes to the trail as well as the description, so the launcher
                    // can act on the service's own exit status.
                    trail->terminated(describe_termination(event->exit_code, event->signal),
                                      event->exit_code);
                }
                break;
        }
    }
    // The trail is marked closed only after the last event has been handled, which is what ended()
    // waits for.
    if (trail != nullptr) trail->closed();
}

}  // namespace quillora
