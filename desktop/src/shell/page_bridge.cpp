/*
 * Turns a JSON message from the page into a call on the platform's BridgeHost, and the call's
 * result into a script that settles the page's promise. dispatch_bridge_message runs the round:
 * parse_bridge_message checks the shape, perform_bridge_call runs the permission check and picks
 * the command by name, and bridge_reply_script builds the reply. bridge_init_script makes the
 * page's end: invoke numbers each call and keeps its promise until __resolve is evaluated with the
 * same id.
 */
#include "shell/page_bridge.h"

#include "shell/page_permissions.h"
#include "shell/product.h"

namespace quillora {
namespace {

using nlohmann::json;

// A missing argument, a non-object args and a non-string value all give the same error naming the
// parameter.
Result<std::string> string_arg(const json& args, const char* name) {
    if (!args.is_object() || !args.contains(name) || !args[name].is_string()) {
        return Failure{std::string("参数 ") + name + " 应为文本"};
    }
    return args[name].get<std::string>();
}

// Anything but a present true reads as false, so a wrong type such as "yes" means false rather
// than an error.
bool bool_arg(const json& args, const char* name) {
    return args.is_object() && args.contains(name) && args[name].is_boolean() &&
           args[name].get<bool>();
}

// The window calls name their target window; only "main" exists.
Status check_window_label(const json& args) {
    // A call without a label targets the main window; a label that is present must be a string
    // equal to the main window's label.
    if (!args.is_object() || !args.contains("label")) return {};
    if (!args["label"].is_string()) return Failure{"参数 label 应为文本"};
    const auto label = args["label"].get<std::string>();
    if (label != product::kMainWindowLabel) return Failure{"窗口不存在：" + label};
    return {};
}

// A successful status becomes JSON null, the value the page's promise resolves with.
Result<json> from_status(const Status& status) {
    if (!status) return status.failure();
    return json(nullptr);
}

}  // namespace

Result<BridgeCall> parse_bridge_message(const std::string& message) {
    // Passing false as the third argument makes parse return a discarded value on malformed text
    // instead of throwing.
    const json parsed = json::parse(message, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return Failure{"消息不是 JSON 对象"};
    // is_number_integer refuses a float such as 1.0, so only an integral id can be echoed back in
    // the reply.
    if (!parsed.contains("id") || !parsed["id"].is_number_integer()) {
        return Failure{"消息缺少数字 id"};
    }
    BridgeCall call;
    call.id = parsed["id"].get<long long>();
    if (!parsed.contains("command") || !parsed["command"].is_string()) {
        return Failure{"消息缺少命令名"};
    }
    call.command = parsed["command"].get<std::string>();
    // An absent args becomes an empty object; a present one is kept whatever its type, and the
    // helpers above treat a non-object as having no arguments.
    call.args = parsed.contains("args") ? parsed["args"] : json::object();
    return call;
}

// The id is printed as a plain number so it matches the key invoke stored in the page's pending
// map; invalid UTF-8 in the value is replaced instead of making dump throw.
std::string bridge_reply_script(long long id, bool ok, const json& value) {
    // ASCII-only JSON is also a valid script literal, whatever the text holds.
    return "window.__QUILLORA_BRIDGE__.__resolve(" + std::to_string(id) + ", " +
           (ok ? "true" : "false") + ", " +
           value.dump(-1, ' ', true, json::error_handler_t::replace) + ")";
}

Result<json> perform_bridge_call(BridgeHost& host, const std::string& window_label,
                                 const std::string& page_url, const BridgeCall& call) {
    // The permission check comes first, so a command refused for this window or page URL fails
    // before its arguments are read or the host is called.
    if (auto allowed = check_page_call(window_label, page_url, call.command); !allowed) {
        return allowed.failure();
    }
    const std::string& command = call.command;
    const json& args = call.args;

    // These three need no arguments and no window, and answer from constants.
    if (command == "app.getVersion") return json(product::kVersion);
    if (command == "app.getName") return json(product::kName);
    if (command == "app.getIdentifier") return json(product::kIdentifier);

    if (command == "window.setTitle" || command == "window.toggleMaximize" ||
        command == "window.title") {
        // The label is checked first in this group, so a call naming another window changes
        // nothing, even with a valid title.
        if (auto label = check_window_label(args); !label) return label.failure();
        if (command == "window.title") return json(host.window_title());
        if (command == "window.toggleMaximize") return from_status(host.toggle_maximize());
        auto title = string_arg(args, "title");
        if (!title) return title.failure();
        return from_status(host.set_window_title(title.value()));
    }

    if (command == "window.answerClose") {
        auto action = string_arg(args, "action");
        if (!action) return action.failure();
        // A string other than the words listed in the error below never reaches the host.
        auto answer = parse_close_answer(action.value());
        if (!answer) return Failure{"参数 action 应为 close、wait 或 stay：" + action.value()};
        host.answer_close(*answer);
        return json(nullptr);
    }

    if (command == "window.setUnsaved") {
        // Checked by hand rather than with bool_arg, which would turn a missing or mistyped value
        // into false and report the text as saved.
        if (!args.is_object() || !args.contains("unsaved") || !args["unsaved"].is_boolean()) {
            return Failure{"参数 unsaved 应为 true 或 false"};
        }
        host.report_unsaved(args["unsaved"].get<bool>());
        return json(nullptr);
    }

    if (command == "opener.openUrl") {
        auto url = string_arg(args, "url");
        if (!url) return url.failure();
        // The URL is checked here as well as by the init script's click handler, since invoke can
        // also be called directly with any URL.
        if (!is_openable_url(url.value())) return Failure{"不允许打开此地址：" + url.value()};
        return from_status(host.open_url(url.value()));
    }

    if (command == "dialog.open") {
        OpenDialogOptions options;
        options.directory = bool_arg(args, "directory");
        options.multiple = bool_arg(args, "multiple");
        // title and defaultPath are optional: a missing or non-string value leaves the field empty
        // instead of failing the call.
        if (auto title = string_arg(args, "title")) options.title = title.value();
        if (auto path = string_arg(args, "defaultPath")) options.default_path = path.value();
        auto chosen = host.open_dialog(options);
        if (!chosen) return chosen.failure();
        // A cancelled dialog resolves with null. Otherwise a multiple choice gives the whole array
        // and a single one gives its first path.
        if (chosen.value().empty()) return json(nullptr);
        if (options.multiple) return json(chosen.value());
        return json(chosen.value().front());
    }

    // Any command name not matched above ends here, and the page's promise rejects with this text.
    return Failure{"命令暂不支持：" + command};
}

std::optional<std::string> dispatch_bridge_message(BridgeHost& host,
                                                   const std::string& window_label,
                                                   const std::string& page_url,
                                                   const std::string& message) {
    auto call = parse_bridge_message(message);
    // Any parse failure, including a valid id with no command name, yields no reply script.
    if (!call) return std::nullopt;
    auto result = perform_bridge_call(host, window_label, page_url, call.value());
    // The error text goes as a JSON string, which __resolve wraps in an Error for the rejection.
    if (!result) return bridge_reply_script(call.value().id, false, result.error());
    return bridge_reply_script(call.value().id, true, result.value());
}

// post_message is pasted in as script text unchanged, while the token is JSON-encoded into a
// string literal. The early return keeps a second injection into the same document from replacing
// the bridge, which defineProperty also makes non-writable. When post throws, invoke forgets the
// id and rejects at once, so that call does not stay pending.
std::string bridge_init_script(const std::string& post_message, const std::string& access_token) {
    return R"JS((function () {
  'use strict';
  if (window.__QUILLORA_BRIDGE__) return;
  var pending = new Map();
  var nextId = 1;
  function post(message) { )JS" +
           post_message + R"JS(; }
  var bridge = {
    accessToken: )JS" + json(access_token).dump(-1, ' ', true, json::error_handler_t::replace) + R"JS(,
    invoke: function (command, args) {
      return new Promise(function (resolve, reject) {
        var id = nextId++;
        pending.set(id, { resolve: resolve, reject: reject });
        try {
          post(JSON.stringify({ id: id, command: String(command), args: args === undefined ? {} : args }));
        } catch (error) {
          pending.delete(id);
          reject(error instanceof Error ? error : new Error(String(error)));
        }
      });
    },
    __resolve: function (id, ok, value) {
      var entry = pending.get(id);
      if (!entry) return;
      pending.delete(id);
      if (ok) entry.resolve(value); else entry.reject(new Error(String(value)));
    }
  };
  Object.defineProperty(window, '__QUILLORA_BRIDGE__', { value: Object.freeze(bridge) });

  // Links meant for a new window (target _blank, or Ctrl/Shift held) open in the system's
  // handler instead; the page never opens windows of its own.
  var OPENABLE = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    var anchor = null;
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A') { anchor = node; break; }
    }
    if (!anchor || typeof anchor.href !== 'string' || !anchor.href) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try { url = new URL(anchor.href); } catch (error) { return; }
    if (OPENABLE.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    bridge.invoke('opener.openUrl', { url: url.href }).catch(function (error) {
      console.warn('[opener] openUrl failed', error);
    });
  });
})();
)JS";
}

}  // namespace quillora
