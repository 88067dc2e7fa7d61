// Finding and loading the WebView2 runtime without Microsoft's SDK. A fake runtime (our own
// DLL exporting the runtime's entry point) is registered under test keys in the Wine
// prefix's registry, laid out the way the runtime's updater lays out a version.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/webview2_loader.h"
#include "platform/win32/webview2_runtime.h"
#include "shell/wide_text.h"
#include "test_dirs.h"

namespace quillora::win32 {
namespace {

namespace fs = std::filesystem;
using webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using webview2::ICoreWebView2Environment;

std::wstring env_text(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    const DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    return std::wstring(buffer, n < 1024 ? n : 0);
}

// Counts how often the runtime answered, and with what.
class RecordingHandler final : public ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment*) override {
        ++calls;
        result = error;
        return S_OK;
    }
    int calls = 0;
    HRESULT result = S_OK;
};

class RuntimeLoader : public ::testing::Test {
public:
    void SetUp() override {
        // A Chinese folder name too: a user profile "C:\Users\张三" holds the per-user runtime.
        // A folder of its own each time: a loaded runtime stays loaded (and its files locked)
        // for the life of the process.
        static int run = 0;
        root_ = test::fresh_dir("webview2-" + std::to_string(++run)) / fs::path(L"\u5f20\u4e09");
        key_root_ = L"Software\\QuilloraTests\\" + std::to_wstring(GetCurrentProcessId());
        SetEnvironmentVariableW(L"QUILLORA_FAKE_WEBVIEW2_ENTRY", nullptr);
        SetEnvironmentVariableW(L"QUILLORA_FAKE_WEBVIEW2_FOLDER", nullptr);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, key_root_.c_str());
        std::error_code ignored;
        fs::remove_all(root_.parent_path(), ignored);
    }

    // Registers a runtime version under place `name`; with `dll`, the fake is its DLL.
    fs::path install(const std::wstring& name, const std::wstring& version, bool dll = true) {
        const fs::path folder = root_ / name / L"Application" / version;
        fs::create_directories(folder / L"EBWebView" / L"x64");
        if (dll) fs::copy_file(QUILLORA_FAKE_RUNTIME_DLL, folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll");
        // The updater's record of the folder (the second source; the documented "pv" value
        // is covered by webview2_detection_test.cpp).
        const std::wstring value = folder.native();
        const std::wstring key = key_root_ + L"\\" + name + L"\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
        EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"EBWebView", REG_SZ, value.c_str(),
                                  DWORD((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        return folder;
    }
    std::vector<RuntimeRegistryPlace> places() const {
        return {{HKEY_CURRENT_USER, key_root_ + L"\\machine", 0, {}}, {HKEY_CURRENT_USER, key_root_ + L"\\user", 0, {}}};
    }
    fs::path program_folder() {
        const fs::path dir = root_ / L"program";
        fs::create_directories(dir);
        return dir;
    }

    fs::path root_;
    std::wstring key_root_;
};

TEST_F(RuntimeLoader, FindsLoadsAndCallsTheNewestRegisteredRuntimeWithTheUserDataFolder) {
    install(L"machine", L"118.0.2088.76");
    const fs::path newer = install(L"user", L"120.0.2210.91");

    auto found = find_installed_runtime(places());
    ASSERT_TRUE(std::holds_alternative<FoundRuntime>(found)) << std::get<RuntimeFailure>(found).detail;
    EXPECT_EQ(std::get<FoundRuntime>(found).dll, newer / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll");

    EnvironmentLoader loader;
    const auto problem = loader.load(program_folder(), places());
    ASSERT_FALSE(problem) << problem->detail;
    EXPECT_NE(loader.source().find("runtime 120.0.2210.91"), std::string::npos) << loader.source();

    const std::wstring data_folder = (root_ / L"\u6570\u636e" / L"WebView2").native();
    RecordingHandler handler;
    EXPECT_EQ(loader.create(data_folder, &handler), S_OK);
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(handler.result, static_cast<HRESULT>(0x8007FA4E));
    EXPECT_EQ(env_text(L"QUILLORA_FAKE_WEBVIEW2_ENTRY"), L"runtime 1 0");
    EXPECT_EQ(env_text(L"QUILLORA_FAKE_WEBVIEW2_FOLDER"), data_folder);
}

// The runtime's threads may outlive the objects that started them: its DLL stays loaded for
// the life of the process, also after the loader is gone.
TEST_F(RuntimeLoader, TheRuntimeIsNeverUnloaded) {
    const fs::path folder = install(L"user", L"120.0.2210.91");
    const fs::path dll = folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
    {
        EnvironmentLoader loader;
        ASSERT_FALSE(loader.load(program_folder(), places()));
        EXPECT_NE(GetModuleHandleW(dll.c_str()), nullptr);
    }
    EXPECT_NE(GetModuleHandleW(dll.c_str()), nullptr);
}

TEST_F(RuntimeLoader, ALoaderBesideTheProgramIsPreferred) {
    install(L"user", L"120.0.2210.91");
    const fs::path program = program_folder();
    fs::copy_file(QUILLORA_FAKE_RUNTIME_DLL, program / L"WebView2Loader.dll");

    EnvironmentLoader loader;
    const auto problem = loader.load(program, places());
    ASSERT_FALSE(problem) << problem->detail;
    RecordingHandler handler;
    EXPECT_EQ(loader.create(L"C:\\data", &handler), S_OK);
    EXPECT_EQ(env_text(L"QUILLORA_FAKE_WEBVIEW2_ENTRY"), L"loader");
    EXPECT_EQ(env_text(L"QUILLORA_FAKE_WEBVIEW2_FOLDER"), L"C:\\data");
}

TEST_F(RuntimeLoader, EachMissingPieceGivesItsOwnReport) {
    struct Case {
        const char* name;
        void (*arrange)(RuntimeLoader&);
        RuntimeProblem problem;
        const char* detail;
    };
    const Case cases[] = {
        {"no keys", [](RuntimeLoader&) {}, RuntimeProblem::NotInstalled, "no WebView2 runtime is registered"},
        {"below the minimum", [](RuntimeLoader& t) { t.install(L"user", L"85.0.564.44"); },
         RuntimeProblem::NotInstalled, "85.0.564.44 is older than the required 86.0.616.0"},
        {"DLL missing", [](RuntimeLoader& t) { t.install(L"user", L"120.0.2210.91", false); },
         RuntimeProblem::CannotLoad, "EmbeddedBrowserWebView.dll is missing"},
        // An old runtime beside a broken new one: the broken one is what the user must fix.
        {"old and broken", [](RuntimeLoader& t) {
             t.install(L"machine", L"80.0.1.0");
             t.install(L"user", L"120.0.2210.91", false);
         },
         RuntimeProblem::CannotLoad, "is missing"},
        {"no version in the folder", [](RuntimeLoader& t) { t.install(L"user", L"current"); },
         RuntimeProblem::CannotLoad, "names no version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.arrange(*this);
        EnvironmentLoader loader;
        const auto problem = loader.load(program_folder(), places());
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->problem, c.problem);
        EXPECT_NE(problem->detail.find(c.detail), std::string::npos) << problem->detail;
        EXPECT_FALSE(loader.loaded());
        RecordingHandler handler;
        EXPECT_EQ(loader.create(L"C:\\data", &handler), E_UNEXPECTED);
        EXPECT_EQ(handler.calls, 0);
    }
}

TEST(RuntimeVersion, OnlyFourNumbersAreAVersion) {
    EXPECT_EQ(parse_runtime_version(L"120.0.2210.91"), (RuntimeVersion{120, 0, 2210, 91}));
    for (const wchar_t* bad : {L"", L"120", L"120.0.2210", L"120.0.2210.91.1", L"120..2210.91", L"120.0.2210.x",
                               L"1.2.3.", L".1.2.3", L"99999999999.0.0.0"}) {
        EXPECT_FALSE(parse_runtime_version(bad)) << utf8_from_wide(bad);
    }
    // Compared as numbers, not as text.
    EXPECT_LT(*parse_runtime_version(L"86.0.616.0"), *parse_runtime_version(L"100.0.0.0"));
}

}  // namespace
}  // namespace quillora::win32
