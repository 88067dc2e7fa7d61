/*
 * Fills a caller's buffer with bytes from the system's preferred random generator and reports any
 * failure as a message with the NTSTATUS in hex.
 */
#include <windows.h>
#include <bcrypt.h>

#include <climits>
#include <cstdio>

#include "shell/access_token.h"

namespace quillora {

Status fill_random(unsigned char* out, std::size_t size) {
    // BCryptGenRandom takes a ULONG length, so a size larger than that is refused rather than
    // silently truncated.
    if (size > ULONG_MAX) return Failure{"无法取得系统随机数：请求过大"};
    const LONG status = BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
        return Failure{std::string("无法取得系统随机数：BCryptGenRandom ") + code};
    }
    return {};
}

}  // namespace quillora
