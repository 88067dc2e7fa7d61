/*
 * Finds the running program's path through the /proc/self/exe link and copies the process
 * environment into name and value pairs.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "shell/install_layout.h"
#include "shell/launch_settings.h"

extern char** environ;

namespace quillora {

Result<std::filesystem::path> program_path() {
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return Failure{std::string("无法读取程序路径：") + std::strerror(errno)};
    // readlink neither terminates the text nor writes past the buffer, so a result that fills all
    // 4096 bytes may be cut short and is refused.
    if (static_cast<size_t>(length) == buffer.size()) return Failure{"程序路径过长"};
    buffer.resize(static_cast<size_t>(length));
    return std::filesystem::path(buffer);
}

Environment current_environment() {
    Environment env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto eq = text.find('=');
        // Entries without '=' or with an empty name are skipped; a value keeps any later '='.
        if (eq == std::string::npos || eq == 0) continue;
        env.emplace_back(text.substr(0, eq), text.substr(eq + 1));
    }
    return env;
}

}  // namespace quillora
