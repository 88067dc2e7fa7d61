#pragma once
// The few TCP operations the shell needs on the IPv4 loopback address; each platform
// implements them with its own socket API.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "shell/result.h"

namespace quillora {

// Binds 127.0.0.1:0, reads the port the system chose and closes the listener at once.
Result<std::uint16_t> pick_free_port();

class LoopbackConnection {
public:
    virtual ~LoopbackConnection() = default;
    virtual bool set_read_timeout(std::chrono::milliseconds timeout) = 0;
    virtual bool send_all(std::string_view bytes) = 0;
    // One receive call; the count of bytes read, or -1 on an error or timeout.
    virtual long receive_once(char* buffer, std::size_t size) = 0;
};

// Whether the service could listen on 127.0.0.1:<port> now: nobody accepts connections
// there and a bind made as the service makes it succeeds (connections of an earlier run
// still closing on the port do not count).
bool loopback_port_free(std::uint16_t port);

// Connects to 127.0.0.1:<port>, waiting at most `timeout` for the connection; nothing when
// it is refused or takes longer.
std::unique_ptr<LoopbackConnection> connect_loopback(
    std::uint16_t port, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace quillora
