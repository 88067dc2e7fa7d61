/*
 * Sends one JSON action to the local service over a fresh loopback connection and unwraps the
 * envelope of the reply. action_request builds the raw HTTP/1.1 POST, and call_service_action
 * sends it and reads until the service closes the connection. read_action_reply then turns the
 * reply into its data value, or into a Failure carrying the service's error text.
 */
#include "shell/service_call.h"

#include <algorithm>

#include "shell/access_token.h"
#include "shell/loopback_tcp.h"

namespace quillora {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Replies of the shell's calls are small; anything larger is not one of them.
constexpr std::size_t kReplyLimit = 1024 * 1024;

}  // namespace

std::string service_request_headers(std::uint16_t port, const std::string& access_token) {
    std::string headers = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    if (!access_token.empty()) headers += std::string(kAccessTokenHeader) + ": " + access_token + "\r\n";
    return headers;
}

std::string action_request(std::uint16_t port, const std::string& access_token, const std::string& action,
                           const nlohmann::json& params) {
    // The body is compact, with non-ASCII escaped and invalid UTF-8 replaced rather than thrown
    // on. The body is therefore pure ASCII, and its size is the Content-Length in bytes.
    const std::string body = params.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    return "POST /api/" + action + " HTTP/1.1\r\n" + service_request_headers(port, access_token) +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

Result<nlohmann::json> read_action_reply(const std::string& reply) {
    const auto head_end = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || head_end == std::string::npos) {
        return Failure{"服务没有给出完整的回答"};
    }
    // The three characters after "HTTP/1.1 " are the status code, used only to word failures.
    const std::string status = reply.substr(9, 3);
    const auto envelope = nlohmann::json::parse(reply.substr(head_end + 4), nullptr, false);
    if (envelope.is_discarded() || !envelope.is_object() || !envelope.contains("success")) {
        return Failure{"服务的回答无法读取（HTTP " + status + "）"};
    }
    // A success without "data" yields a JSON null. Any "success" other than true falls through to
    // the error branch.
    if (envelope["success"] == true) return envelope.contains("data") ? envelope["data"] : nlohmann::json();
    const auto error = envelope.value("error", nlohmann::json());
    return Failure{error.is_string() ? error.get<std::string>() : "服务拒绝了请求（HTTP " + status + "）"};
}

Result<nlohmann::json> call_service_action(std::uint16_t port, const std::string& access_token,
                                           const std::string& action, const nlohmann::json& params,
                                           milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Every wait uses the time left, floored at 1 ms so that it is never zero or negative.
    auto left = [&] { return std::max(milliseconds(1), std::chrono::duration_cast<milliseconds>(deadline - Clock::now())); };
    // Connecting waits at most 5000 ms even when the overall timeout is longer.
    auto connection = connect_loopback(port, std::min(left(), milliseconds(5000)));
    if (!connection) return Failure{"无法连接内置服务（端口 " + std::to_string(port) + "）"};
    if (!connection->send_all(action_request(port, access_token, action, params))) {
        return Failure{"无法把请求发给内置服务"};
    }
    std::string reply;
    char buffer[4096];
    for (;;) {
        if (Clock::now() >= deadline) return Failure{"内置服务没有及时回答 " + action};
        connection->set_read_timeout(left());
        const long n = connection->receive_once(buffer, sizeof buffer);
        // A read of zero bytes means the service closed the connection, as "Connection: close"
        // asks, and that marks the end of the reply.
        if (n == 0) break;
        if (n < 0) return Failure{"内置服务没有及时回答 " + action};
        reply.append(buffer, static_cast<std::size_t>(n));
        // The size is checked after each append, so reading stops within one 4096-byte buffer past
        // 1 MiB.
        if (reply.size() > kReplyLimit) return Failure{"内置服务的回答过长"};
    }
    return read_action_reply(reply);
}

}  // namespace quillora
