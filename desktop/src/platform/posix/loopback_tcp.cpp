/*
 * Loopback TCP helpers: pick a port the kernel reports free, test whether a given port is free,
 * and connect with a bounded wait. Connections are blocking sockets wrapped in PosixConnection,
 * which closes its descriptor on destruction and bounds reads with a receive timeout.
 */
#include "shell/loopback_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/startup_messages.h"

namespace quillora {
namespace {

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

class PosixConnection final : public LoopbackConnection {
public:
    explicit PosixConnection(int fd) : fd_(fd) {}
    ~PosixConnection() override { ::close(fd_); }

    // Splits milliseconds into seconds and microseconds; for example, 1500 ms gives 1 s and 500000
    // µs. A zero timeout lets reads wait without limit.
    bool set_read_timeout(std::chrono::milliseconds timeout) override {
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
        return ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
    }

    // Retries after EINTR and advances past each partial send. MSG_NOSIGNAL turns a closed peer
    // into an error instead of SIGPIPE. The call returns false on an error or a zero-byte send.
    bool send_all(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // Returns recv's result: the bytes read, 0 when the peer closed, or -1 with errno, including
    // the receive timeout's EAGAIN.
    long receive_once(char* buffer, std::size_t size) override {
        ssize_t received;
        do {
            received = ::recv(fd_, buffer, size, 0);
        } while (received < 0 && errno == EINTR);
        return received;
    }

private:
    int fd_;
};

}  // namespace

// Binds port 0 on loopback, reads back the port the kernel chose, then closes the socket. Failures
// are reported through bind_port_failed or read_port_failed.
Result<std::uint16_t> pick_free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failure{messages::bind_port_failed(std::strerror(errno))};
    sockaddr_in address = loopback_address(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0) {
        const std::string error = std::strerror(errno);
        ::close(fd);
        return Failure{messages::bind_port_failed(error)};
    }
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string error = std::strerror(errno);
        ::close(fd);
        return Failure{messages::read_port_failed(error)};
    }
    ::close(fd);
    return static_cast<std::uint16_t>(ntohs(address.sin_port));
}

bool loopback_port_free(std::uint16_t port) {
    // A listener there (another copy of the app, say) takes every connection: taken. Sockets
    // the killed service left closing on the port accept nothing and must not count.
    if (connect_loopback(port, std::chrono::milliseconds(250))) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The same option the service binds with: it may take a port that sockets of an earlier
    // run still close on.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in address = loopback_address(port);
    // The port counts as free only if both bind and listen succeed; the test socket is closed
    // either way.
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(fd, 1) == 0;
    ::close(fd);
    return free;
}

std::unique_ptr<LoopbackConnection> connect_loopback(std::uint16_t port,
                                                     std::chrono::milliseconds timeout) {
    // The socket is non-blocking, so poll can bound the connect by the timeout.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    const sockaddr_in address = loopback_address(port);
    // A loopback connect may complete at once, and the poll is then skipped.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return nullptr;
        }
        pollfd waiting{fd, POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        int error = 0;
        socklen_t length = sizeof error;
        // A poll timeout, a poll error or a pending socket error such as a refused connection all
        // mean no connection.
        if (ready <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
            error != 0) {
            ::close(fd);
            return nullptr;
        }
    }
    // Reads wait through SO_RCVTIMEO, which needs a blocking socket.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<PosixConnection>(fd);
}

}  // namespace quillora
