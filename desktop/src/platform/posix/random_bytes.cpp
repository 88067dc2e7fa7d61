#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "shell/access_token.h"

namespace quillora {

Status fill_random(unsigned char* out, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        // Blocks only until the system's pool is first ready, early in a boot.
        const ssize_t got = ::getrandom(out + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Failure{std::string("无法取得系统随机数：") + std::strerror(errno)};
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace quillora
