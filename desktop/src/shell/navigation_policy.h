#pragma once
// Where the main window may go. It shows the app and nothing else: a top-level navigation
// away from the app's origin never happens in the window; a web or mail address the user
// clicked is handed to the system's opener, anything else is dropped.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillora {

enum class NavigationDecision { Allow, OpenExternally, Drop };

// The port of an address on the app's own kind of origin (plain HTTP on 127.0.0.1 with an
// explicit port, the host ending right after it), or nothing for any other address.
std::optional<std::uint16_t> loopback_port(std::string_view url);

// `app_port` is the port of the page the window was opened on. Only a navigation the user
// started (a click) may open anything outside; a script of the page may not.
NavigationDecision decide_navigation(std::string_view url, std::uint16_t app_port,
                                     bool user_initiated);

}  // namespace quillora
