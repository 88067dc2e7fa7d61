// The web view's creation against a fake runtime (fake_webview2_runtime.cpp, placed as the
// loader beside a program folder): every way it can fail ends in a failure that names the
// step, in bounded time, with the view never shown; a working runtime gets the settings the
// shell relies on; a crashed page is reloaded.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>

#include "platform/win32/webview2_host.h"
#include "platform/win32/webview2_loader.h"
#include "test_dirs.h"

namespace quillora::win32 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A parent window for the web view that is never shown: it is created without WS_VISIBLE, and
// DefWindowProcW handles all its messages. Every construction registers the class again. A
// repeated registration fails, but the class from the first registration stays usable, so
// CreateWindowExW still finds it.
class HiddenWindow {
public:
    HiddenWindow() {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"QuilloraHostTest";
        RegisterClassExW(&window_class);
        hwnd = CreateWindowExW(0, L"QuilloraHostTest", L"t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    // The window is destroyed when the object leaves scope at the end of each loop iteration.
    // Because the WebViewHost is declared after it, the host is destroyed first.
    ~HiddenWindow() { DestroyWindow(hwnd); }
    HWND hwnd = nullptr;
};

// Runs this thread's message loop for roughly the given time, so that anything arriving through
// the queue is dispatched before the counters are read. Each round drains every waiting message
// and then sleeps 10 ms, so 1000ms gives about 100 rounds.
void pump_for(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The deadline is checked only between rounds, so the wait can run over by one sleep plus
        // one drain.
        Sleep(10);
    }
}

// The suite shares one program folder and one EnvironmentLoader, loaded once. Each SetUp call
// picks a new log file, and the looping tests call SetUp themselves so that every case starts with
// an empty log.
class WebViewCreation : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // The folder and loader are held through pointers in static members, so they outlive every
        // test in the suite.
        folder_ = new fs::path(test::fresh_dir("host"));
        // load gets an empty list of registry places, so the fake copied in here as
        // WebView2Loader.dll beside the program folder is the source it finds.
        fs::copy_file(QUILLORA_FAKE_RUNTIME_DLL, *folder_ / L"WebView2Loader.dll");
        loader_ = new EnvironmentLoader();
        // The streamed problem->detail is evaluated only when the assertion fails, which means
        // only when problem holds a value.
        const auto problem = loader_->load(*folder_, {});
        ASSERT_FALSE(problem) << problem->detail;
    }
    void SetUp() override {
        // Because run_ is static and pre-incremented, each call names a fresh file: calls-1.txt,
        // calls-2.txt, and so on. A case therefore never reads lines written during an earlier
        // case. The path is published through QUILLORA_FAKE_WEBVIEW2_LOG, and calls() reads the
        // same file back.
        log_ = *folder_ / ("calls-" + std::to_string(++run_) + ".txt");
        SetEnvironmentVariableW(L"QUILLORA_FAKE_WEBVIEW2_LOG", log_.c_str());
    }
    void TearDown() override {
        // Passing nullptr deletes the variable, so a mode set by one test does not reach the next
        // test in this process.
        SetEnvironmentVariableW(L"QUILLORA_FAKE_WEBVIEW2_MODE", nullptr);
        SetEnvironmentVariableW(L"QUILLORA_FAKE_WEBVIEW2_LOG", nullptr);
    }
    // The mode lives in the process environment and must be set before create is called.
    static void mode(const std::wstring& how) { SetEnvironmentVariableW(L"QUILLORA_FAKE_WEBVIEW2_MODE", how.c_str()); }
    // Returns the whole log written so far in the current case.
    std::string calls() const { return test::read_file(log_); }

    static inline fs::path* folder_ = nullptr;
    static inline EnvironmentLoader* loader_ = nullptr;
    static inline int run_ = 0;
    fs::path log_;
};

TEST_F(WebViewCreation, EveryFailureNamesItsStepAndTheViewIsNeverShown) {
    struct Case {
        const wchar_t* mode;
        const char* failure;
    };
    const Case cases[] = {
        {L"", "creating the environment failed: 0x8007FA4E"},
        {L"fail-controller", "creating the web view failed: 0x80004005"},
        {L"hang", "the web view was not ready within 1 s"},
        // Fail closed: without its navigation policy the view would go anywhere.
        {L"reject:add_NavigationStarting", "registering the navigation policy failed: 0x80070005"},
        {L"reject:add_FrameNavigationStarting", "registering the frame navigation policy failed"},
        {L"reject:add_NewWindowRequested", "registering the new-window policy failed"},
        {L"reject:add_WebMessageReceived", "registering the page bridge failed"},
        {L"reject:add_ProcessFailed", "registering the process watch failed"},
        {L"reject:add_AcceleratorKeyPressed", "registering the key handler failed"},
        {L"reject:put_AreDevToolsEnabled", "setting the developer tools failed"},
        {L"reject:put_AreHostObjectsAllowed", "turning off host objects failed"},
        {L"reject:put_AreBrowserAcceleratorKeysEnabled", "turning off the browser keys failed"},
        {L"reject:AddScriptToExecuteOnDocumentCreated", "adding the page bridge failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failure));
        // TearDown is not called between cases, so each new mode simply overwrites the previous
        // one.
        SetUp();
        mode(c.mode);
        HiddenWindow window;
        WebViewHost host;
        WebViewHost::Options options;
        // The "hang" case reports this deadline as "within 1 s". The 5 s bound below leaves room
        // above it.
        options.deadline = 1000ms;
        const auto started = std::chrono::steady_clock::now();
        auto created = host.create(*loader_, window.hwnd, L"", "/* bridge */", {}, options);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(created);
        EXPECT_NE(created.error().find(c.failure), std::string::npos) << created.error();
        // rfind with position 0 returns 0 only when the text starts with the prefix, so this
        // checks a prefix, not any occurrence.
        EXPECT_EQ(created.error().rfind("WebView2 error: ", 0), 0u) << created.error();
        EXPECT_LT(took, 5s);
        EXPECT_FALSE(host.ready());
        // If "put_IsVisible 1" appears nowhere in the log, the view was never made visible.
        EXPECT_EQ(calls().find("put_IsVisible 1"), std::string::npos) << calls();
    }
}

// Lines that must be made are searched with a trailing "\n", so "put_AreDevToolsEnabled 0" cannot
// match a longer line. Lines that must not be made are searched without it, so in the no-settings3
// case any call to put_AreBrowserAcceleratorKeysEnabled fails, whatever its argument.
TEST_F(WebViewCreation, AWorkingRuntimeGetsTheShellsSettings) {
    struct Case {
        const wchar_t* mode;
        bool developer_tools;
        std::vector<const char*> made;
        std::vector<const char*> not_made;
    };
    const Case cases[] = {
        {L"ok", false,
         {"put_AreDevToolsEnabled 0", "put_AreHostObjectsAllowed 0", "put_IsStatusBarEnabled 0",
          "put_AreBrowserAcceleratorKeysEnabled 0", "add_NavigationStarting", "add_FrameNavigationStarting",
          "add_NewWindowRequested", "add_ProcessFailed", "put_IsVisible 1"},
         {}},
        {L"ok", true, {"put_AreDevToolsEnabled 1"}, {}},
        // An older runtime: the keys are filtered by the shell instead, and the view works.
        {L"no-settings3", false, {"put_IsVisible 1"}, {"put_AreBrowserAcceleratorKeysEnabled"}},
    };
    for (const auto& c : cases) {
        SetUp();
        mode(c.mode);
        HiddenWindow window;
        WebViewHost host;
        WebViewHost::Options options;
        options.developer_tools = c.developer_tools;
        auto created = host.create(*loader_, window.hwnd, L"", "/* bridge */", {}, options);
        ASSERT_TRUE(created) << created.error();
        EXPECT_TRUE(host.ready());
        const std::string log = calls();
        for (const char* line : c.made) EXPECT_NE(log.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << log;
        for (const char* line : c.not_made) EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
        // Closed inside the iteration, while its parent window still exists.
        host.close();
    }
}

// crash-render expects one lost page, one reload and a Reload line in the log. lose-browser
// expects only the lost-view callback and no Reload.
TEST_F(WebViewCreation, ACrashedPageIsReloadedAndALostViewIsReported) {
    struct Case {
        const wchar_t* mode;
        int lost, reloaded, view_lost;
        bool reload_called;
    };
    const Case cases[] = {{L"crash-render", 1, 1, 0, true}, {L"lose-browser", 0, 0, 1, false}};
    for (const auto& c : cases) {
        SetUp();
        mode(c.mode);
        HiddenWindow window;
        WebViewHost host;
        // The lambdas capture these counters by reference. They stay valid because the host is
        // closed before the iteration's scope ends.
        int lost = 0, reloaded = 0, view_lost = 0;
        WebViewHost::Callbacks callbacks;
        callbacks.on_page_lost = [&] { ++lost; };
        callbacks.on_page_reloaded = [&] { ++reloaded; };
        callbacks.on_view_lost = [&] { ++view_lost; };
        auto created = host.create(*loader_, window.hwnd, L"", "", callbacks, {});
        ASSERT_TRUE(created) << created.error();
        host.navigate("http://127.0.0.1:37800/");
        // The counters are read only after the message loop has run for a second.
        pump_for(1000ms);
        EXPECT_EQ(lost, c.lost);
        EXPECT_EQ(reloaded, c.reloaded);
        EXPECT_EQ(view_lost, c.view_lost);
        EXPECT_EQ(calls().find("Reload\n") != std::string::npos, c.reload_called) << calls();
        host.close();
    }
}

// Modifiers decide the answer. 'R' with Ctrl is a browser key but 'R' alone is not; F5 alone is a
// browser key but F5 with Alt is not.
TEST(BrowserKeys, TheBrowsersOwnKeysAreKnownAndEditingKeysAreNot) {
    struct Case {
        UINT key;
        bool ctrl, shift, alt;
        bool browser;
    };
    const Case cases[] = {
        {VK_F5, false, false, false, true},  {'R', true, false, false, true},   {'R', true, true, false, true},
        {'P', true, false, false, true},     {'F', true, false, false, true},   {VK_F3, false, false, false, true},
        {VK_F12, false, false, false, true}, {'I', true, true, false, true},    {'U', true, false, false, true},
        {VK_BROWSER_BACK, false, false, false, true},
        // Editing and the app's own shortcuts stay with the page.
        {'C', true, false, false, false},    {'V', true, false, false, false},  {'X', true, false, false, false},
        {'Z', true, false, false, false},    {'Y', true, false, false, false},  {'A', true, false, false, false},
        {'S', true, false, false, false},    {'H', true, true, false, false},   {VK_OEM_COMMA, true, false, false, false},
        {'R', false, false, false, false},   {VK_F5, false, false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_browser_key(c.key, c.ctrl, c.shift, c.alt), c.browser)
            << "key " << c.key << " ctrl " << c.ctrl << " shift " << c.shift << " alt " << c.alt;
    }
}

}  // namespace
}  // namespace quillora::win32
