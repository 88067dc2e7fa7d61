/*
 * Decides whether a call from the page may reach the shell, and which addresses the link opener
 * may pass on. The permitted names are built once from per-area verb lists, joined as
 * "<area>.<verb>" and sorted, so each lookup is a binary search over one shared vector.
 * check_page_call runs its checks in a fixed order (window label, page origin, command name) and
 * returns the first failure, whose text names the command.
 */
#include "shell/page_permissions.h"

#include <algorithm>

#include "shell/navigation_policy.h"
#include "shell/product.h"

namespace quillora {
namespace {

// Lowers only the bytes A to Z, so the bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// Prefixes each verb with the area and a dot: area "tray" with {"new", "setMenu"} gives "tray.new"
// and "tray.setMenu", in the verbs' order.
std::vector<std::string> with_area(const char* area, std::initializer_list<const char*> verbs) {
    std::vector<std::string> names;
    for (const char* verb : verbs) names.push_back(std::string(area) + "." + verb);
    return names;
}

std::vector<std::string> build_permission_set() {
    std::vector<std::vector<std::string>> groups = {
        with_area("app", {"getVersion", "getName", "getRuntimeVersion", "getIdentifier",
                          "getBundleType", "supportsMultipleWindows", "registerListener",
                          "removeListener"}),
        // Only the open dialog: no message, question, confirmation or save dialogs.
        with_area("dialog", {"open"}),
        with_area("event", {"emit", "emitTo", "listen", "unlisten"}),
        with_area("image", {"new", "fromBytes", "fromPath", "rgba", "size"}),
        with_area("menu", {"new", "createDefault", "get", "items", "append", "prepend",
                           "insert", "remove", "removeAt", "popup", "text", "setText",
                           "setIcon", "setChecked", "isChecked", "setEnabled", "isEnabled",
                           "setAccelerator", "setAsAppMenu", "setAsWindowMenu",
                           "setAsHelpMenu", "setAsWindowsMenu"}),
        // Opening a file path with its default application is not here on purpose.
        with_area("opener", {"openUrl", "revealItemInDir"}),
        with_area("path", {"basename", "dirname", "extname", "isAbsolute", "join", "normalize",
                           "resolve", "resolveDirectory"}),
        with_area("resources", {"close"}),
        with_area("tray", {"new", "getById", "removeById", "setIcon", "setIconAsTemplate",
                           "setMenu", "setTitle", "setTooltip", "setVisible",
                           "setShowMenuOnLeftClick", "setTempDirPath"}),
        with_area("webview", {"getAll", "position", "size", "toggleDevtools"}),
        // The title and the maximise toggle are the only changes; the rest are reads, plus
        // the page's answer when the shell asks it before closing and its report of
        // unsaved text.
        with_area("window", {"setTitle", "toggleMaximize", "answerClose", "setUnsaved", "activityName", "availableMonitors",
                             "currentMonitor", "primaryMonitor", "monitorFromPoint",
                             "cursorPosition", "getAll", "innerPosition", "outerPosition",
                             "innerSize", "outerSize", "scaleFactor", "sceneIdentifier",
                             "theme", "title", "isAlwaysOnTop", "isClosable", "isDecorated",
                             "isEnabled", "isFocused", "isFullscreen", "isMaximizable",
                             "isMaximized", "isMinimizable", "isMinimized", "isResizable",
                             "isVisible"}),
    };
    std::vector<std::string> all;
    for (auto& group : groups) all.insert(all.end(), group.begin(), group.end());
    // Sorting is what lets is_permitted_command use std::binary_search; on an unsorted vector that
    // search could miss names that are present.
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace

const std::vector<std::string>& page_permission_set() {
    // Built on the first call only. A function-local static is initialised once even when several
    // threads call first, and later calls return the same vector.
    static const std::vector<std::string> set = build_permission_set();
    return set;
}

bool is_permitted_command(std::string_view command) {
    const auto& set = page_permission_set();
    // Compares the string_view with the stored strings without building a std::string. Only an
    // exact, case-sensitive match passes, so "Window.setTitle" is refused.
    return std::binary_search(set.begin(), set.end(), command);
}

bool is_permitted_origin(std::string_view page_url) {
    return loopback_port(page_url).has_value();
}

bool is_openable_url(std::string_view url) {
    const std::string lower = lower_ascii(url.substr(0, 8));
    return lower.starts_with("mailto:") || lower.starts_with("tel:") ||
           lower.starts_with("http://") || lower.starts_with("https://");
}

Status check_page_call(std::string_view window_label, std::string_view page_url,
                       std::string_view command) {
    // Because the label is checked first, a call from another window is refused by its label even
    // when its page and command would pass.
    if (window_label != product::kMainWindowLabel) {
        return Failure{"命令不被允许：窗口 " + std::string(window_label) + " 无权调用 " +
                       std::string(command)};
    }
    if (!is_permitted_origin(page_url)) {
        return Failure{"命令不被允许：此页面地址无权调用 " + std::string(command)};
    }
    if (!is_permitted_command(command)) return Failure{"命令不被允许：" + std::string(command)};
    return {};
}

}  // namespace quillora
