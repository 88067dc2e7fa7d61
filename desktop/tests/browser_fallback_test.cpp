/*
 * Tests the browser fallback: quoting Windows arguments, the Edge app command line with its own
 * profile, refusing any address but the app's own, the notice and the log entry.
 * split_windows_command_line applies the Windows splitting rules on its own, so
 * quote_windows_argument is checked by a round trip. Each quoted argument must split back into
 * exactly one identical argument.
 */
#include "shell/browser_fallback.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The arguments a Windows program gets back from a command line, by the documented rules of
// CommandLineToArgvW: written here from that description so the quoting is checked against
// the parser, not against itself.
std::vector<std::string> split_windows_command_line(const std::string& line) {
    std::vector<std::string> args;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) break;
        std::string arg;
        bool quoted = false;
        // Inside quotes a blank is kept as text; outside quotes it ends the argument.
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            // Backslashes are counted first, because what they mean depends on whether a quote
            // follows them.
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == '"') {
                // Before a quote, 2n backslashes give n and the quote toggles quoting. 2n+1
                // backslashes give n and a literal quote, so three backslashes then a quote give
                // one backslash and a quote.
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    arg += '"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                // Backslashes not followed by a quote are all literal.
                arg.append(backslashes, '\\');
                // After trailing backslashes, i may be at the end or at a blank that ends the
                // argument, so that character is taken only when it belongs to the argument.
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
            }
        }
        // An argument written only as "" is still pushed, so an empty argument survives the round
        // trip.
        args.push_back(arg);
    }
    return args;
}

// The cases are an empty string, spaces, a non-ASCII path, trailing backslashes that would escape
// a closing quote, and quotes after backslashes. A lone tab, which is a separator when unquoted,
// is tested too.
TEST(BrowserFallback, ArgumentsSurviveTheWindowsCommandLine) {
    for (const char* argument :
         {"plain", "", "with space", "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
          "C:\\Users\\张三\\AppData\\Local\\quillora\\EdgeApp", "trailing\\", "trailing space\\ x\\",
          "quote\"inside", "back\\\"slash quote", "ends with two\\\\", "\t"}) {
        SCOPED_TRACE(argument);
        const std::string quoted = quote_windows_argument(argument);
        EXPECT_EQ(split_windows_command_line(quoted), std::vector<std::string>{argument});
    }
}

TEST(BrowserFallback, EdgeRunsTheAppInItsOwnProfile) {
    // The profile folder holds a space and non-ASCII text, so it stays one argument only if it is
    // quoted correctly.
    const auto line = edge_app_command_line("C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                                            "http://127.0.0.1:37800/",
                                            edge_app_profile("C:\\Users\\张三 李\\AppData\\Local"));
    ASSERT_TRUE(line);
    const auto args = split_windows_command_line(*line);
    // The expected arguments, in order: the executable, --app with the URL, --user-data-dir under
    // <local>/quillora/EdgeApp, and --no-first-run.
    const std::vector<std::string> expected = {
        "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
        "--app=http://127.0.0.1:37800/",
        "--user-data-dir=" + (std::filesystem::path("C:\\Users\\张三 李\\AppData\\Local") / "quillora" / "EdgeApp").string(),
        "--no-first-run",
    };
    EXPECT_EQ(args, expected) << *line;
}

TEST(BrowserFallback, OnlyTheAppsOwnAddressIsHandedToEdge) {
    for (const char* url : {"https://example.com/", "http://127.0.0.1:80@evil.example/", "file:///C:/x",
                            "http://127.0.0.1:37800/ --renderer-cmd-prefix=calc", "http://localhost:37800/",
                            "http://127.0.0.1:37800/\"x"}) {
        EXPECT_FALSE(edge_app_command_line("msedge.exe", url, "C:\\p")) << url;
    }
}

// The headline depends on whether the browser opened. Only RuntimeMissing offers a download label,
// and the body names the reason. The address is passed through unchanged, and download_url always
// starts with https.
TEST(BrowserFallback, TheNoticeSaysWhereTheAppIsAndWhatToDo) {
    struct Case {
        MenuLanguage language;
        FallbackReason reason;
        bool opened;
        const char* headline;
        const char* in_body;
        bool offers_download;
        const char* open_label;
        const char* quit_label;
    };
    const Case cases[] = {
        {MenuLanguage::Chinese, FallbackReason::RuntimeMissing, true, "澄墨轩正在浏览器中运行", "WebView2 运行时", true, "打开", "退出"},
        {MenuLanguage::English, FallbackReason::RuntimeMissing, true, "Quillora is running in your browser",
         "WebView2 Runtime is not installed", true, "Open", "Quit"},
        {MenuLanguage::Chinese, FallbackReason::WebViewFailed, true, "澄墨轩正在浏览器中运行", "原因已写入日志", false, "打开", "退出"},
        {MenuLanguage::English, FallbackReason::WebViewFailed, false, "Quillora is ready: open it in your browser",
         "open the address below", false, "Open", "Quit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline);
        const auto notice = fallback_notice(c.language, c.reason, "http://127.0.0.1:37801/", c.opened);
        EXPECT_EQ(notice.headline, c.headline);
        EXPECT_NE(notice.body.find(c.in_body), std::string::npos) << notice.body;
        EXPECT_EQ(notice.download_label.has_value(), c.offers_download);
        EXPECT_EQ(notice.open_label, c.open_label);
        EXPECT_EQ(notice.quit_label, c.quit_label);
        EXPECT_EQ(notice.address, "http://127.0.0.1:37801/");
        // rfind at position 0 matches only at the start, so this checks a prefix.
        EXPECT_EQ(notice.download_url.rfind("https://", 0), 0u);
    }
}

// The entry is a blank line, a banner line, then a bracketed reason label before the detail,
// ending in a newline.
TEST(BrowserFallback, TheLogSaysWhyTheAppWentToTheBrowser) {
    EXPECT_EQ(fallback_log_entry(FallbackReason::WebViewFailed, "WebView2 error: x"),
              "\n===== 澄墨轩 改用浏览器 =====\n[网页视图不可用，已在浏览器中打开] WebView2 error: x\n");
}

}  // namespace
}  // namespace quillora
