#include "shell/page_bridge.h"

#include <gtest/gtest.h>

#include "shell/page_permissions.h"

namespace quillora {
namespace {

using nlohmann::json;

class RecordingHost : public BridgeHost {
public:
    Status set_window_title(const std::string& title) override {
        calls.push_back("title:" + title);
        return {};
    }
    Status toggle_maximize() override {
        calls.push_back("maximize");
        return {};
    }
    std::string window_title() override { return "T"; }
    Status open_url(const std::string& url) override {
        calls.push_back("open:" + url);
        return {};
    }
    Result<std::vector<std::string>> open_dialog(const OpenDialogOptions& options) override {
        calls.push_back(std::string("dialog:") + (options.directory ? "dir" : "file") + ":" +
                        options.title);
        return dialog_choice;
    }
    void answer_close(CloseAnswer answer) override {
        calls.push_back(answer == CloseAnswer::Close  ? "answer:close"
                        : answer == CloseAnswer::Wait ? "answer:wait"
                                                      : "answer:stay");
    }
    void report_unsaved(bool unsaved) override { calls.push_back(unsaved ? "unsaved" : "saved"); }
    std::vector<std::string> calls;
    std::vector<std::string> dialog_choice{"/home/u/data"};
};

const std::string kPage = "http://127.0.0.1:43117/#/pages/index/index";

std::string message(long long id, const std::string& command, const json& args) {
    return json{{"id", id}, {"command", command}, {"args", args}}.dump();
}

TEST(PagePermissions, OriginMustBePlainHttpOnLoopbackWithAPort) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1/", true},
        {"http://127.0.0.1:65535", true},
        {"http://127.0.0.1:8420/?q#frag", true},
        {"http://127.0.0.1/", false},
        {"http://127.0.0.1:0/", false},
        {"http://127.0.0.1:65536/", false},
        {"https://127.0.0.1:8420/", false},
        {"http://localhost:8420/", false},
        {"http://127.0.0.10:8420/", false},
        {"http://127.0.0.1:8420@evil.example/", false},
        {"http://127.0.0.1:8420.evil.example/", false},
        {"file:///index.html", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(is_permitted_origin(c.url), c.allowed);
    }
}

TEST(PagePermissions, OnlyTheGrantedCallsAreInTheSet) {
    for (const char* allowed : {"window.setTitle", "window.toggleMaximize", "window.isMaximized",
                                "opener.openUrl", "dialog.open", "app.getVersion", "path.join",
                                "event.listen", "menu.setAsAppMenu"}) {
        EXPECT_TRUE(is_permitted_command(allowed)) << allowed;
    }
    for (const char* refused : {"dialog.message", "dialog.ask", "dialog.confirm", "dialog.save",
                                "opener.openPath", "shell.spawn", "shell.execute",
                                "window.close", "window.setSize", "window.setTitle ",
                                "Window.setTitle", ""}) {
        EXPECT_FALSE(is_permitted_command(refused)) << refused;
    }
}

TEST(PagePermissions, CheckNamesWhatWasRefused) {
    EXPECT_TRUE(check_page_call("main", kPage, "window.setTitle"));
    EXPECT_EQ(check_page_call("main", kPage, "dialog.message").error(), "命令不被允许：dialog.message");
    EXPECT_FALSE(check_page_call("other", kPage, "window.setTitle"));
    EXPECT_FALSE(check_page_call("main", "https://example.com/", "window.setTitle"));
}

TEST(PageBridge, AllowedCallsAreDoneAndRepliedWithTheirValue) {
    RecordingHost host;
    struct Case {
        std::string message;
        std::string reply;
        std::string call;
    };
    const Case cases[] = {
        {message(1, "window.setTitle", {{"label", "main"}, {"title", "第一章"}}),
         R"(window.__QUILLORA_BRIDGE__.__resolve(1, true, null))", "title:第一章"},
        {message(2, "opener.openUrl", {{"url", "mailto:a@b.c"}}),
         R"(window.__QUILLORA_BRIDGE__.__resolve(2, true, null))", "open:mailto:a@b.c"},
        {message(3, "dialog.open",
                 {{"directory", true}, {"multiple", false}, {"title", "选择数据保存目录"}}),
         R"(window.__QUILLORA_BRIDGE__.__resolve(3, true, "/home/u/data"))",
         "dialog:dir:选择数据保存目录"},
        {message(4, "app.getVersion", json::object()),
         R"(window.__QUILLORA_BRIDGE__.__resolve(4, true, "0.1.0"))", ""},
        {message(5, "window.answerClose", {{"action", "wait"}}),
         R"(window.__QUILLORA_BRIDGE__.__resolve(5, true, null))", "answer:wait"},
        {message(6, "window.answerClose", {{"action", "close"}}),
         R"(window.__QUILLORA_BRIDGE__.__resolve(6, true, null))", "answer:close"},
        {message(7, "window.setUnsaved", {{"unsaved", true}}),
         R"(window.__QUILLORA_BRIDGE__.__resolve(7, true, null))", "unsaved"},
        {message(8, "window.setUnsaved", {{"unsaved", false}}),
         R"(window.__QUILLORA_BRIDGE__.__resolve(8, true, null))", "saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        host.calls.clear();
        EXPECT_EQ(dispatch_bridge_message(host, "main", kPage, c.message), c.reply);
        EXPECT_EQ(host.calls, c.call.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{c.call});
    }
}

TEST(PageBridge, CancelledFolderPickRepliesNull) {
    RecordingHost host;
    host.dialog_choice.clear();
    EXPECT_EQ(dispatch_bridge_message(host, "main", kPage,
                                      message(9, "dialog.open", {{"directory", true}})),
              "window.__QUILLORA_BRIDGE__.__resolve(9, true, null)");
}

TEST(PageBridge, RefusedCallsDoNothingAndRejectWithTheReason) {
    RecordingHost host;
    struct Case {
        std::string label;
        std::string page;
        std::string message;
        std::string error;
    };
    const Case cases[] = {
        {"main", kPage, message(1, "dialog.message", {{"message", "hi"}}),
         "命令不被允许：dialog.message"},
        {"main", kPage, message(2, "opener.openUrl", {{"url", "file:///etc/passwd"}}),
         "不允许打开此地址：file:///etc/passwd"},
        {"main", kPage, message(3, "opener.openPath", {{"path", "/bin/sh"}}),
         "命令不被允许：opener.openPath"},
        {"main", "http://evil.example/", message(4, "window.setTitle", {{"title", "x"}}),
         "命令不被允许：此页面地址无权调用 window.setTitle"},
        {"main", kPage, message(5, "window.setTitle", {{"label", "other"}, {"title", "x"}}),
         "窗口不存在：other"},
        {"main", kPage, message(6, "window.setTitle", {{"label", "main"}}), "参数 title 应为文本"},
        {"main", kPage, message(7, "window.answerClose", {{"action", "later"}}),
         "参数 action 应为 close、wait 或 stay：later"},
        {"main", kPage, message(8, "window.answerClose", json::object()), "参数 action 应为文本"},
        // A truthy text is not a report: "false" would read as unsaved.
        {"main", kPage, message(10, "window.setUnsaved", {{"unsaved", "false"}}), "参数 unsaved 应为 true 或 false"},
        {"main", kPage, message(11, "window.setUnsaved", json::object()), "参数 unsaved 应为 true 或 false"},
        // Another origin cannot hold up the session's end.
        {"main", "http://evil.example/", message(12, "window.setUnsaved", {{"unsaved", true}}),
         "命令不被允许：此页面地址无权调用 window.setUnsaved"},
        // A page from elsewhere can neither keep the window open nor close it.
        {"main", "http://127.0.0.1:80@evil.example/", message(9, "window.answerClose", {{"action", "stay"}}),
         "命令不被允许：此页面地址无权调用 window.answerClose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto reply = dispatch_bridge_message(host, c.label, c.page, c.message);
        ASSERT_TRUE(reply);
        const std::string prefix = "window.__QUILLORA_BRIDGE__.__resolve(";
        ASSERT_TRUE(reply->starts_with(prefix));
        // The reply carries the message as an ASCII-escaped JSON text.
        const auto args = json::parse("[" + reply->substr(prefix.size(), reply->size() - prefix.size() - 1) + "]");
        EXPECT_EQ(args[1], false);
        EXPECT_EQ(args[2], c.error);
    }
    EXPECT_TRUE(host.calls.empty());
}

TEST(PageBridge, MessagesWithoutAUsableIdAreDropped) {
    RecordingHost host;
    for (const char* bad : {"not json", "[]", R"({"command":"window.setTitle"})",
                            R"({"id":"1","command":"window.setTitle"})"}) {
        EXPECT_EQ(dispatch_bridge_message(host, "main", kPage, bad), std::nullopt) << bad;
    }
    EXPECT_TRUE(host.calls.empty());
}

TEST(PageBridge, ReplyScriptEscapesTextThatCouldEndTheScript) {
    const std::string script = bridge_reply_script(7, false, "</script>\u2028\"');alert(1)//");
    EXPECT_EQ(script.find('\n'), std::string::npos);
    EXPECT_EQ(script.find("\u2028"), std::string::npos);
    EXPECT_NE(script.find(R"(\"');alert(1)//")"), std::string::npos);
}

}  // namespace
}  // namespace quillora
