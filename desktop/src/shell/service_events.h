#pragma once
// What the process launcher reports about the service child, in the order it happens.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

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

// Runs until the channel closes: output lines are discarded (reading them is what keeps a
// chatty child from blocking), errors and the termination are written as "[sidecar] …".
void drain_service_events(ServiceEventChannel& channel, std::ostream& diagnostics);

}  // namespace quillora
