/*
 * Builds the service child's launch settings from the shell's inherited environment. The four
 * service variables and any extras replace inherited variables with matching names and are
 * appended after them.
 */
#include "shell/launch_settings.h"

#include <algorithm>

#include "shell/access_token.h"

namespace quillora {
namespace {

// Windows treats "Port" and "PORT" as one variable; a leftover would reach the child twice.
bool same_variable(const std::string& a, const std::string& b) {
#ifdef _WIN32
    // ASCII-only lower-casing: names match case-insensitively only for A to Z, so any other byte
    // must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
#else
    return a == b;
#endif
}

}  // namespace

LaunchSettings service_launch_settings(const std::filesystem::path& program, std::uint16_t port,
                                       const std::string& web_root, const std::string& access_token,
                                       Environment inherited, const Environment& extra) {
    Environment added = {
        {"PORT", std::to_string(port)},
        {"HOST", "127.0.0.1"},
        {"QUILLORA_WEB_ROOT", web_root},
        {kAccessTokenVariable, access_token},
    };
    added.insert(added.end(), extra.begin(), extra.end());
    // Removing before appending leaves each added name once. On Windows, for example, an inherited
    // "Port" is dropped in favour of PORT, and every other inherited variable keeps its order.
    std::erase_if(inherited, [&](const auto& entry) {
        return std::any_of(added.begin(), added.end(),
                           [&](const auto& a) { return same_variable(a.first, entry.first); });
    });
    // Added variables go last, in the order built above, with the extras after the four fixed
    // ones.
    inherited.insert(inherited.end(), added.begin(), added.end());
    return LaunchSettings{program, std::move(inherited)};
}

}  // namespace quillora
