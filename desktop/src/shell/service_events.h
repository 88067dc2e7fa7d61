#pragma once
// What the process launcher reports about the service child, in the order it happens.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillora {

struct ServiceEvent {
    enum class Kind { StdoutLine, StderrLine, Error, Terminated };
    Kind kind = Kind::Error;
    std::string text;              // the line or the error text
    std::optional<int> exit_code;  // Terminated only
    std::optional<int> signal;     // Terminated only

    static ServiceEvent of(Kind kind, std::string text) {
        ServiceEvent event;
        event.kind = kind;
        event.text = std::move(text);
        return event;
    }
};

// A queue with a fixed number of senders; it closes once every sender is done and the
// queue has been emptied.
class ServiceEventChannel {
public:
    void add_sender();
    void send(ServiceEvent event);
    void sender_done();
    // The next event, or nothing once the channel has closed.
    std::optional<ServiceEvent> receive();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ServiceEvent> queue_;
    int senders_ = 0;
};

// Cuts a pipe's bytes into lines ("\n" or "\r\n" ends one) and sends each as an event.
class LineSender {
public:
    LineSender(ServiceEvent::Kind kind, ServiceEventChannel& events) : kind_(kind), events_(events) {}
    void feed(const char* data, std::size_t size);
    // Sends what is left after the last line end, if anything.
    void finish();

private:
    ServiceEvent::Kind kind_;
    ServiceEventChannel& events_;
    std::string pending_;
};

std::string describe_termination(const std::optional<int>& exit_code,
                                 const std::optional<int>& signal);

// The service's last output lines and its end, kept for the failure report of a service
// that ends before it is ready. Shared between the draining thread and the probe.
class ServiceTrail {
public:
    static constexpr std::size_t kKeptLines = 12;
    static constexpr std::size_t kKeptLineBytes = 400;

    void add_line(const std::string& line);
    void terminated(std::string description, std::optional<int> exit_code = std::nullopt);
    void closed();

    // The termination's description once the child has ended. Waits up to `grace` for the
    // channel to close, so that output written just before the end is in last_lines().
    std::optional<std::string> ended(std::chrono::milliseconds grace);
    std::vector<std::string> last_lines() const;
    // The exit status of a child that has ended by itself; nothing while it runs or after a signal.
    std::optional<int> exit_code() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    std::optional<std::string> termination_;
    std::optional<int> exit_code_;
    bool closed_ = false;
};

// Runs until the channel closes: output lines are discarded (reading them is what keeps a
// chatty child from blocking) apart from the last few kept in `trail`, errors and the
// termination are written as "[sidecar] …".
void drain_service_events(ServiceEventChannel& channel, std::ostream& diagnostics,
                          ServiceTrail* trail = nullptr);

}  // namespace quillora
