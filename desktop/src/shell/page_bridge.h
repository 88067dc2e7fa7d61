#pragma once
// The page's command bridge on the shell side: a message {id, command, args} comes in, the
// permission check runs, the platform performs the call, and a reply script goes back.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/close_guard.h"
#include "shell/result.h"

namespace quillora {

struct OpenDialogOptions {
    bool directory = false;
    bool multiple = false;
    std::string title;
    std::string default_path;
};

// The calls the platform performs for the page.
class BridgeHost {
public:
    virtual ~BridgeHost() = default;
    virtual Status set_window_title(const std::string& title) = 0;
    virtual Status toggle_maximize() = 0;
    virtual std::string window_title() = 0;
    virtual Status open_url(const std::string& url) = 0;
    // The chosen paths; empty when the user cancelled.
    virtual Result<std::vector<std::string>> open_dialog(const OpenDialogOptions& options) = 0;
    // The page's reply to kBeforeCloseScript.
    virtual void answer_close(CloseAnswer answer) = 0;
    // The page holds typed text that is not saved yet (or no longer does).
    virtual void report_unsaved(bool unsaved) = 0;
};

struct BridgeCall {
    long long id = 0;
    std::string command;
    nlohmann::json args;
};

Result<BridgeCall> parse_bridge_message(const std::string& message);

// Evaluated in the page to settle the promise of call `id`.
std::string bridge_reply_script(long long id, bool ok, const nlohmann::json& value);

// Checks and performs one call; the result value, or the error message for the page.
Result<nlohmann::json> perform_bridge_call(BridgeHost& host, const std::string& window_label,
                                           const std::string& page_url, const BridgeCall& call);

// The whole round: the reply script, or nothing when the message carries no usable id.
std::optional<std::string> dispatch_bridge_message(BridgeHost& host,
                                                   const std::string& window_label,
                                                   const std::string& page_url,
                                                   const std::string& message);

// The script injected at document creation: it gives the page
// window.__QUILLORA_BRIDGE__.invoke(command, args), the service's key as
// window.__QUILLORA_BRIDGE__.accessToken, and the link interceptor.
// `post_message` is a JS expression that sends the string `message` to the shell.
std::string bridge_init_script(const std::string& post_message, const std::string& access_token);

}  // namespace quillora
