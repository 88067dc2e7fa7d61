/*
 * Starts the service program with its standard streams on pipes and learns through a close-on-exec
 * status pipe whether exec succeeded. Two detached threads turn stdout and stderr into line
 * events, and a third reports the exit, all on the shared event channel. The returned handle and
 * the waiter thread share a ChildState, whose mutex and ended flag keep kill from signalling after
 * the child is reaped.
 */
#include "shell/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "shell/startup_messages.h"

namespace quillora {
namespace {

// State shared by the handle and the launcher's threads; the waiter marks the child as
// ended before reaping it, so a kill can never hit a reused process id.
struct ChildState {
    pid_t pid = -1;
    // Write end of the child's stdin; it is closed when the last shared owner goes away.
    int stdin_fd = -1;
    std::mutex mutex;
    bool ended = false;

    ~ChildState() {
        if (stdin_fd >= 0) ::close(stdin_fd);
    }
};

class PosixChild final : public ChildProcess {
public:
    explicit PosixChild(std::shared_ptr<ChildState> state) : state_(std::move(state)) {}

    // Holds the mutex across the check and the kill. The waiter sets ended and reaps under the
    // same lock, so the pid still names this child when it is signalled; once ended is set, kill
    // does nothing.
    void kill() override {
        std::lock_guard lock(state_->mutex);
        if (!state_->ended) ::kill(state_->pid, SIGKILL);
    }

    long id() const override { return state_->pid; }

private:
    std::shared_ptr<ChildState> state_;
};

// Reads one pipe until EOF or a non-EINTR error and hands the bytes to LineSender, which makes
// events of the given kind. finish runs on both exits, then the descriptor is closed and this
// sender reports done.
void read_lines(int fd, ServiceEvent::Kind kind, std::shared_ptr<ServiceEventChannel> events) {
    LineSender lines(kind, *events);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read error sends an Error event carrying the errno text and stops reading.
        if (n < 0) {
            events->send(ServiceEvent::of(ServiceEvent::Kind::Error,
                                          std::string("读取服务输出失败：") + std::strerror(errno)));
            break;
        }
        if (n == 0) break;
        lines.feed(buffer, static_cast<size_t>(n));
    }
    lines.finish();
    ::close(fd);
    events->sender_done();
}

void wait_for_end(std::shared_ptr<ChildState> state, std::shared_ptr<ServiceEventChannel> events) {
    siginfo_t info{};
    int rc;
    do {
        // WNOWAIT leaves the child unreaped, so its pid stays reserved while the status is read.
        rc = ::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT);
    } while (rc != 0 && errno == EINTR);
    // If waiting fails, no Terminated event is sent; the channel gets only an Error event and this
    // sender's done.
    if (rc != 0) {
        events->send(ServiceEvent::of(ServiceEvent::Kind::Error,
                                      std::string("等待服务进程失败：") + std::strerror(errno)));
        events->sender_done();
        return;
    }
    {
        // ended is set and the child reaped under the lock, so a kill either runs before the reap
        // or sees ended.
        std::lock_guard lock(state->mutex);
        state->ended = true;
        ::waitpid(state->pid, nullptr, 0);
    }
    ServiceEvent ended = ServiceEvent::of(ServiceEvent::Kind::Terminated, "");
    // si_status holds the exit code for a normal exit, and the signal number otherwise.
    if (info.si_code == CLD_EXITED) {
        ended.exit_code = info.si_status;
    } else {
        ended.signal = info.si_status;
    }
    events->send(std::move(ended));
    events->sender_done();
}

// The pipe pair is close-on-exec, so in the child only the ends dup2'd onto descriptors 0 to 2
// survive execve.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void close_both() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
        read = write = -1;
    }
};

}  // namespace

Result<std::unique_ptr<ChildProcess>> start_child(const LaunchSettings& settings,
                                                  std::shared_ptr<ServiceEventChannel> events) {
    Pipe in, out, err, exec_status;
    for (Pipe* p : {&in, &out, &err, &exec_status}) {
        if (!p->open()) {
            const std::string error = std::strerror(errno);
            // On any failure every pipe is closed; close_both skips ends still at -1.
            for (Pipe* q : {&in, &out, &err, &exec_status}) q->close_both();
            return Failure{messages::service_start_failed(error)};
        }
    }

    // Everything the child needs is prepared before fork: after it only async-signal-safe
    // calls are allowed.
    const std::string program = settings.program.native();
    // env_text owns the strings and envp points into them, so env_text must outlive the execve
    // call.
    std::vector<std::string> env_text;
    for (const auto& [name, value] : settings.environment) env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) {
        const std::string error = std::strerror(errno);
        for (Pipe* q : {&in, &out, &err, &exec_status}) q->close_both();
        return Failure{messages::service_start_failed(error)};
    }
    if (pid == 0) {
        // The service must not outlive the shell, even when the shell is killed: the
        // kernel sends SIGKILL when the forking thread ends (the shell keeps that thread
        // until it ends itself).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never come, so the
        // child quits with 127.
        if (::getppid() != parent) ::_exit(127);
        // The signal mask and ignored SIGPIPE are inherited through fork and execve; resetting
        // them gives the service default signal handling.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (::dup2(in.read, 0) < 0 || ::dup2(out.write, 1) < 0 || ::dup2(err.write, 2) < 0) {
            const int code = errno;
            (void)!::write(exec_status.write, &code, sizeof code);
            ::_exit(127);
        }
        ::execve(program.c_str(), argv, envp.data());
        const int code = errno;
        (void)!::write(exec_status.write, &code, sizeof code);
        ::_exit(127);
    }

    ::close(in.read);
    ::close(out.write);
    ::close(err.write);
    ::close(exec_status.write);
    // read returns 0 once a successful execve has closed the write end. It returns the int size
    // with the child's errno when dup2 or execve failed.
    int exec_errno = 0;
    ssize_t n;
    do {
        n = ::read(exec_status.read, &exec_errno, sizeof exec_errno);
    } while (n < 0 && errno == EINTR);
    ::close(exec_status.read);
    // On failure the child has already exited with 127; it is reaped here and every parent end is
    // closed.
    if (n > 0) {
        ::close(in.write);
        ::close(out.read);
        ::close(err.read);
        ::waitpid(pid, nullptr, 0);
        return Failure{messages::service_start_failed(std::strerror(exec_errno))};
    }

    auto state = std::make_shared<ChildState>();
    state->pid = pid;
    state->stdin_fd = in.write;
    // Three senders are registered: the two readers and the waiter, each of which calls
    // sender_done once.
    events->add_sender();
    events->add_sender();
    events->add_sender();
    std::thread(read_lines, out.read, ServiceEvent::Kind::StdoutLine, events).detach();
    std::thread(read_lines, err.read, ServiceEvent::Kind::StderrLine, events).detach();
    std::thread(wait_for_end, state, events).detach();
    return std::unique_ptr<ChildProcess>(std::make_unique<PosixChild>(state));
}

}  // namespace quillora
