/*
 * Holds the decisions and texts for running in a browser when the web view is unavailable.
 * quote_windows_argument and edge_app_command_line build Edge's app-mode command line, and only
 * for a loopback address. fallback_notice chooses the notice texts from the reason and from
 * whether a browser started. fallback_log_entry frames the reason for the crash log.
 */
#include "shell/browser_fallback.h"

#include "shell/crash_report.h"
#include "shell/install_layout.h"
#include "shell/navigation_policy.h"
#include "shell/product.h"

namespace quillora {

// A plain argument such as "abc" is returned as it is; an empty one becomes a pair of quotes.
// `C:\a b\` becomes `"C:\a b\\"`, because the trailing backslash sits before the closing quote.
// `say "hi"` becomes `"say \"hi\""`.
std::string quote_windows_argument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each stands for two, plus one for the quote.
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // Before the closing quote, too.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::optional<std::string> edge_app_command_line(const std::filesystem::path& edge, const std::string& url,
                                                 const std::filesystem::path& profile) {
    // The address must pass loopback_port and hold no space, tab or quote. Otherwise nothing is
    // returned, so no other address reaches the browser this way.
    if (!loopback_port(url) || url.find_first_of(" \t\"") != std::string::npos) return std::nullopt;
    // Edge's path, the app address and the profile are quoted; the constant flag needs no quoting.
    return quote_windows_argument(path_text(edge)) + " " + quote_windows_argument("--app=" + url) + " " +
           quote_windows_argument("--user-data-dir=" + path_text(profile)) + " --no-first-run";
}

std::filesystem::path edge_app_profile(const std::filesystem::path& shell_data_folder) {
    return shell_data_folder / "quillora" / "EdgeApp";
}

// Only RuntimeMissing sets download_label. The body is the reason line followed by either the
// "keep writing" line or, when no browser started, the instruction to open the address by hand.
FallbackNotice fallback_notice(MenuLanguage language, FallbackReason reason, const std::string& url, bool opened) {
    const bool zh = language == MenuLanguage::Chinese;
    FallbackNotice notice;
    notice.title = zh ? product::kBrand : product::kName;
    notice.address = url;
    notice.open_label = zh ? "打开" : "Open";
    notice.quit_label = zh ? "退出" : "Quit";
    notice.download_url = kWebView2Download;
    if (opened) {
        notice.headline = zh ? "澄墨轩正在浏览器中运行" : "Quillora is running in your browser";
    } else {
        notice.headline = zh ? "澄墨轩已就绪，请在浏览器中打开" : "Quillora is ready: open it in your browser";
    }
    std::string why;
    if (reason == FallbackReason::RuntimeMissing) {
        why = zh ? "这台电脑没有 Microsoft Edge WebView2 运行时，所以在浏览器中打开。安装运行时后重新启动，即可使用独立窗口。"
                 : "The Microsoft Edge WebView2 Runtime is not installed, so Quillora opened in your browser. "
                   "Install it and start Quillora again to get its own window.";
        notice.download_label = zh ? "下载 WebView2 运行时" : "Download the WebView2 Runtime";
    } else {
        why = zh ? "内置网页视图无法启动（原因已写入日志），所以在浏览器中打开。"
                 : "The built-in web view could not start (the reason is in the log), so Quillora opened in your browser.";
    }
    const std::string keep = zh ? "文字照常保存。关闭浏览器窗口不会退出；要结束请点“退出”。"
                                : "Your text is saved as usual. Closing the browser window does not quit; choose Quit to end.";
    const std::string by_hand = zh ? "浏览器没能自动打开，请在浏览器中打开下面的地址。"
                                   : "No browser could be started: open the address below in a browser.";
    notice.body = why + "\n" + (opened ? keep : by_hand);
    return notice;
}

// Framed like the crash log's other entries, with a header line, so it stands apart in the shared
// log.
std::string fallback_log_entry(FallbackReason reason, const std::string& detail) {
    const char* label = reason == FallbackReason::RuntimeMissing ? "WebView2 缺失，已在浏览器中打开"
                                                                 : "网页视图不可用，已在浏览器中打开";
    return std::string("\n===== ") + product::kBrand + " 改用浏览器 =====\n[" + label + "] " + detail + "\n";
}

}  // namespace quillora
