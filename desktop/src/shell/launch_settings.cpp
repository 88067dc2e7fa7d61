#include "shell/launch_settings.h"

#include <algorithm>

namespace quillora {

LaunchSettings service_launch_settings(const std::filesystem::path& program, std::uint16_t port,
                                       const std::string& web_root, Environment inherited) {
    const Environment added = {
        {"PORT", std::to_string(port)},
        {"HOST", "127.0.0.1"},
        {"QUILLORA_WEB_ROOT", web_root},
    };
    std::erase_if(inherited, [&](const auto& entry) {
        return std::any_of(added.begin(), added.end(),
                           [&](const auto& a) { return a.first == entry.first; });
    });
    inherited.insert(inherited.end(), added.begin(), added.end());
    return LaunchSettings{program, std::move(inherited)};
}

}  // namespace quillora
