#include "shell/navigation_policy.h"

#include <cctype>
#include <string>

namespace quillora {
namespace {

bool starts_with_scheme(std::string_view url, std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
}

// The system opener gets web and mail addresses only; the check is strict about what
// follows the scheme so that "http:evil" style shorthands are not passed on.
bool openable_outside(std::string_view url) {
    if (starts_with_scheme(url, "mailto:")) return url.size() > 7;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (starts_with_scheme(url, scheme)) {
            const std::string_view rest = url.substr(scheme.size());
            return !rest.empty() && rest.front() != '/';
        }
    }
    return false;
}

}  // namespace

std::optional<std::uint16_t> loopback_port(std::string_view url) {
    constexpr std::string_view prefix = "http://127.0.0.1:";
    if (!url.starts_with(prefix)) return std::nullopt;
    const std::string_view rest = url.substr(prefix.size());
    size_t digits = 0;
    unsigned long port = 0;
    while (digits < rest.size() && digits < 6 && rest[digits] >= '0' && rest[digits] <= '9') {
        port = port * 10 + static_cast<unsigned long>(rest[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits > 5 || port == 0 || port > 65535) return std::nullopt;
    // "http://127.0.0.1:80@evil/" has the host "evil": the port must end the authority.
    if (digits != rest.size() && rest[digits] != '/' && rest[digits] != '?' &&
        rest[digits] != '#') {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(port);
}

NavigationDecision decide_navigation(std::string_view url, std::uint16_t app_port,
                                     bool user_initiated) {
    // A blob address of the app's own origin is how the page hands a file over as a download.
    const std::string_view own = url.starts_with("blob:") ? url.substr(5) : url;
    if (app_port != 0 && loopback_port(own) == app_port) return NavigationDecision::Allow;
    if (user_initiated && openable_outside(url)) return NavigationDecision::OpenExternally;
    return NavigationDecision::Drop;
}

}  // namespace quillora
