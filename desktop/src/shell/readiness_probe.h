#pragma once
// Waits until the service answers "GET /" on its port with a success status line.
#include <chrono>
#include <cstdint>

#include "shell/result.h"

namespace quillora {

struct ProbeOptions {
    int attempts = 150;
    std::chrono::milliseconds pause{100};
    std::chrono::milliseconds read_timeout{500};
};

// One attempt: connect, send the request, one 64-byte read, check the first 12 bytes.
bool probe_once(std::uint16_t port, std::chrono::milliseconds read_timeout);

// The attempt on which the service answered, or the not-ready message naming the port.
Result<int> wait_for_service(std::uint16_t port, const ProbeOptions& options = {});

}  // namespace quillora
