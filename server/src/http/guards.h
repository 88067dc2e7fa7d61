#pragma once
#include <optional>
#include <string_view>

#include "actions/lang.h"

namespace quillora {

// Local-service hardening: every refusal comes back as a message for the user.

// The Host header must name a loopback address with our port, which defeats DNS rebinding
// (a foreign name resolving to 127.0.0.1 still carries its own name here).
std::optional<Text> checkHost(std::string_view host, int port);

// A request that carries an Origin must come from our own pages; other web pages open in the
// user's browser could otherwise read and change their novels.
std::optional<Text> checkOrigin(std::string_view origin, int port);

// Actions take JSON only, so a cross-site form post (which cannot send that type without a
// preflight) cannot reach them.
bool isJsonContentType(std::string_view contentType);

}  // namespace quillora
