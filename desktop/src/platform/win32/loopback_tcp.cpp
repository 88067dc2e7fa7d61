/*
 * Carries the shell's TCP traffic on the loopback interface through Winsock. pick_free_port lets
 * the system choose a port, and loopback_port_free tests one port by binding it exclusively.
 * connect_loopback connects with a time limit and returns a WinsockConnection that owns the
 * socket. Every entry point first calls winsock_ready, which starts Winsock once per process.
 * Sockets are never inherited, and each helper closes its socket on every failure path.
 */
#include "shell/loopback_tcp.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32/win_error.h"
#include "shell/startup_messages.h"

namespace quillora {
namespace {

// Winsock is started once for the process and left running until it ends.
bool winsock_ready() {
    // The function-local static runs its initialiser once, even across threads, and caches the
    // result. A failed start is therefore never retried and leaves every caller returning failure.
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

// Port and address go into network byte order. Port 0 asks bind to pick any free port.
sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

SOCKET open_socket() {
    // Not inherited: the service child must not hold the shell's sockets.
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

// Owns the socket and closes it when destroyed. The socket is back in blocking mode, so these
// calls block, bounded only by set_read_timeout.
class WinsockConnection final : public LoopbackConnection {
public:
    explicit WinsockConnection(SOCKET socket) : socket_(socket) {}
    ~WinsockConnection() override { closesocket(socket_); }

    // The count is truncated to a DWORD. On Windows a zero SO_RCVTIMEO means that recv waits
    // without limit.
    bool set_read_timeout(std::chrono::milliseconds timeout) override {
        const DWORD ms = static_cast<DWORD>(timeout.count());
        return setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms),
                          sizeof ms) == 0;
    }

    // send may accept only part of the buffer, so the loop drops what went and retries the rest.
    // Any error or zero result aborts with false, and the amount already sent is not reported.
    bool send_all(std::string_view bytes) override {
        while (!bytes.empty()) {
            const int sent = send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // Returns the byte count, 0 once the peer has closed, or -1 on any socket error, which
    // includes an expired read timeout.
    long receive_once(char* buffer, std::size_t size) override {
        const int received = recv(socket_, buffer, static_cast<int>(size), 0);
        return received == SOCKET_ERROR ? -1 : received;
    }

private:
    SOCKET socket_;
};

}  // namespace

// Binds port 0, listens so that the port is really taken, then reads back which port the system
// assigned. The listener is closed before returning, and only the number is handed back.
Result<std::uint16_t> pick_free_port() {
    if (!winsock_ready()) return Failure{messages::bind_port_failed(win32::error_text(WSAGetLastError()))};
    const SOCKET listener = open_socket();
    if (listener == INVALID_SOCKET) {
        return Failure{messages::bind_port_failed(win32::error_text(WSAGetLastError()))};
    }
    sockaddr_in address = loopback_address(0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0) {
        const std::string error = win32::error_text(WSAGetLastError());
        closesocket(listener);
        return Failure{messages::bind_port_failed(error)};
    }
    // getsockname overwrites address with the bound address, whose sin_port now holds the chosen
    // port.
    int length = sizeof address;
    if (getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string error = win32::error_text(WSAGetLastError());
        closesocket(listener);
        return Failure{messages::read_port_failed(error)};
    }
    closesocket(listener);
    return static_cast<std::uint16_t>(ntohs(address.sin_port));
}

// True only if both bind and listen succeed on the exact port. Any failure, including a failed
// Winsock start, reads as not free.
bool loopback_port_free(std::uint16_t port) {
    if (!winsock_ready()) return false;
    const SOCKET listener = open_socket();
    if (listener == INVALID_SOCKET) return false;
    // Exclusive, as the service binds: a port someone else may share does not count.
    const BOOL yes = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    const sockaddr_in address = loopback_address(port);
    const bool free = bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      listen(listener, 1) == 0;
    closesocket(listener);
    return free;
}

// Returns null on every failure: Winsock unavailable, no socket, a refused connection, an expired
// timeout, or a pending error on the socket.
std::unique_ptr<LoopbackConnection> connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
    if (!winsock_ready()) return nullptr;
    const SOCKET socket = open_socket();
    if (socket == INVALID_SOCKET) return nullptr;
    // Non-blocking, so that a refused connect (which Windows retries for about two seconds)
    // costs at most the timeout.
    u_long non_blocking = 1;
    ioctlsocket(socket, FIONBIO, &non_blocking);
    const sockaddr_in address = loopback_address(port);
    // A non-blocking connect normally reports WSAEWOULDBLOCK while it is under way. Any other
    // error is a real failure.
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            closesocket(socket);
            return nullptr;
        }
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket, &writable);
        FD_SET(socket, &failed);
        timeval wait{};
        // The timeout is split into seconds and microseconds: 2500 ms becomes tv_sec 2 and tv_usec
        // 500000.
        wait.tv_sec = static_cast<long>(timeout.count() / 1000);
        wait.tv_usec = static_cast<long>((timeout.count() % 1000) * 1000);
        int error = 0;
        int length = sizeof error;
        // Windows ignores select's first argument. A failed connect shows up in the failed set
        // instead of writable, so success needs writability and a zero SO_ERROR, checked in that
        // order.
        if (select(0, nullptr, &writable, &failed, &wait) <= 0 || !FD_ISSET(socket, &writable) ||
            getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 ||
            error != 0) {
            closesocket(socket);
            return nullptr;
        }
    }
    // Blocking mode is restored so that the connection's send and recv block like ordinary calls.
    non_blocking = 0;
    ioctlsocket(socket, FIONBIO, &non_blocking);
    return std::make_unique<WinsockConnection>(socket);
}

}  // namespace quillora
