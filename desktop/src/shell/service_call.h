#pragma once
// The shell's own calls to the service it started: the headers every request carries (the
// loopback Host the service's guards expect, and the access token) and one action call with
// its envelope unwrapped.
#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/result.h"

namespace quillora {

// "Host: 127.0.0.1:<port>\r\n" and, with a token, "X-Quillora-Token: <token>\r\n".
std::string service_request_headers(std::uint16_t port, const std::string& access_token);

// The request bytes of POST /api/<action> with `params` as its JSON body.
std::string action_request(std::uint16_t port, const std::string& access_token, const std::string& action,
                           const nlohmann::json& params);

// The `data` of a successful reply, or a failure with the service's message (or what went
// wrong on the way). `reply` is the whole response as it arrived, the connection closed.
Result<nlohmann::json> read_action_reply(const std::string& reply);

// Calls the action and waits at most `timeout` for the whole reply.
Result<nlohmann::json> call_service_action(std::uint16_t port, const std::string& access_token,
                                           const std::string& action, const nlohmann::json& params,
                                           std::chrono::milliseconds timeout);

}  // namespace quillora
