#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quillora {

using Environment = std::vector<std::pair<std::string, std::string>>;

// How the service child is created: no arguments, the shell's working directory, the
// shell's environment plus PORT, HOST, QUILLORA_WEB_ROOT and the access token, three pipes,
// no console. The token goes in the environment, never on the command line, which other
// users of the computer can read.
struct LaunchSettings {
    std::filesystem::path program;
    Environment environment;
};

// The shell's environment with the four service variables set (replacing inherited ones),
// in the order PORT, HOST, QUILLORA_WEB_ROOT, QUILLORA_ACCESS_TOKEN, then `extra` (a
// portable copy's folders), which also replaces inherited variables of the same names.
LaunchSettings service_launch_settings(const std::filesystem::path& program, std::uint16_t port,
                                       const std::string& web_root, const std::string& access_token,
                                       Environment inherited,
                                       const Environment& extra = {});

// The process environment as name/value pairs (platform code).
Environment current_environment();

}  // namespace quillora
