// One table of registry states, read by the program's runtime check and by the installer's
// (webview2-detect-test.exe, built from packaging/windows/webview2_detect.nsh): the two must
// agree on whether a runtime is installed, and the program must find the right files.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/win32/webview2_runtime.h"
#include "shell/install_layout.h"
#include "shell/wide_text.h"
#include "test_dirs.h"

namespace quillora::win32 {
namespace {

namespace fs = std::filesystem;

// The client id under which write() puts every Clients and ClientState key, so the machine and the
// user registrations share one key name.
constexpr const wchar_t* kGuid = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// One registry state; a value left empty is not written at all, and each state value passes
// through rooted() before it is stored.
struct Registration {
    std::optional<std::wstring> machine_pv, user_pv;
    std::optional<std::wstring> machine_state, user_state;  // ClientState "EBWebView"; "<root>" is replaced
};

enum class Expect { Found, NotInstalled, CannotLoad };

// Each case lives in its own registry subtree and its own temporary folder, so runs in other
// processes and leftovers from the last case do not count.
class RuntimeDetection : public ::testing::Test {
public:
    void SetUp() override {
        // base_ is relative to SOFTWARE and carries the process id, e.g.
        // "QuilloraTests\1234\EdgeUpdate"; both the program's places() and the installer's /BASE
        // are given it.
        base_ = L"QuilloraTests\\" + std::to_wstring(GetCurrentProcessId()) + L"\\EdgeUpdate";
        // The runtime folders sit below a folder named in Chinese characters, so the paths the
        // program reads back are not plain ASCII.
        dir_ = test::fresh_dir("detect") / fs::path(L"\u5f20\u4e09");
        machine_root_ = dir_ / L"Program Files (x86)" / L"Microsoft" / L"EdgeWebView" / L"Application";
        user_root_ = dir_ / L"Local" / L"Microsoft" / L"EdgeWebView" / L"Application";
    }
    void TearDown() override {
        clear();
        std::error_code ignored;
        // Removes the whole fresh folder, not just the Chinese-named one below it.
        fs::remove_all(dir_.parent_path(), ignored);
    }
    void clear() {
        const std::wstring key = L"SOFTWARE\\QuilloraTests\\" + std::to_wstring(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        HKEY machine = nullptr;
        // The machine values are written in the 32-bit view, so the tree is deleted through that
        // view too; if HKLM cannot be opened, that half is skipped.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &machine) == ERROR_SUCCESS) {
            RegDeleteTreeW(machine, (L"QuilloraTests\\" + std::to_wstring(GetCurrentProcessId())).c_str());
            RegCloseKey(machine);
        }
    }
    void write(HKEY root, REGSAM view, const std::wstring& subkey, const wchar_t* name, const std::wstring& value) {
        HKEY key = nullptr;
        // For example, write(HKEY_CURRENT_USER, 0, L"Clients", L"pv", L"120.0.2210.91") sets pv
        // under HKCU\SOFTWARE\QuilloraTests\<pid>\EdgeUpdate\Clients\<kGuid>.
        const std::wstring path = L"SOFTWARE\\" + base_ + L"\\" + subkey + L"\\" + kGuid;
        ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size counts the terminating null: 13 characters give (13 + 1) * 2 = 28 bytes.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    std::wstring rooted(const std::wstring& text) {
        const std::wstring marker = L"<user>";
        // Only a leading "<user>" is expanded, into user_root_; any other text is stored as given.
        if (text.rfind(marker, 0) == 0) return user_root_.native() + text.substr(marker.size());
        return text;
    }
    void apply(const Registration& r) {
        if (r.machine_pv) write(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"Clients", L"pv", *r.machine_pv);
        if (r.user_pv) write(HKEY_CURRENT_USER, 0, L"Clients", L"pv", *r.user_pv);
        if (r.machine_state) write(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"ClientState", L"EBWebView", rooted(*r.machine_state));
        if (r.user_state) write(HKEY_CURRENT_USER, 0, L"ClientState", L"EBWebView", rooted(*r.user_state));
    }
    void install_files(const fs::path& root, const std::wstring& version) {
        // The files sit at <root>\<version>\EBWebView\x64, and only their presence there is set up
        // by this fixture.
        const fs::path arch = root / version / L"EBWebView" / L"x64";
        fs::create_directories(arch);
        fs::copy_file(QUILLORA_FAKE_RUNTIME_DLL, arch / L"EmbeddedBrowserWebView.dll", fs::copy_options::overwrite_existing);
    }
    std::vector<RuntimeRegistryPlace> places() const {
        const std::wstring key = L"SOFTWARE\\" + base_;
        // Machine first, in the 32-bit view, then the user; each place pairs the registry key with
        // the one folder its runtime files may live in.
        return {{HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, {machine_root_}}, {HKEY_CURRENT_USER, key, 0, {user_root_}}};
    }
    // What the installer's check says: "1" or "0".
    std::string installer_says() {
        const fs::path out = dir_ / L"installer.txt";
        // Removed first, so an answer left by the previous case cannot pass for this one; if the
        // program never writes the file, the empty text matches neither "1" nor "0".
        fs::remove(out);
        std::wstring line = L"\"" + fs::path(QUILLORA_DETECT_TEST_EXE).native() + L"\" /BASE=" + base_ +
                            L" /OUT=" + out.native();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            return "(not started)";
        }
        // The wait ends after 60 s even if the check is still running, and the file is read as it
        // stands.
        WaitForSingleObject(info.hProcess, 60000);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return test::read_file(out);
    }

    std::wstring base_;
    fs::path dir_, machine_root_, user_root_;
};

TEST_F(RuntimeDetection, TheInstallerAndTheProgramAgree) {
    struct Case {
        const char* name;
        Registration registry;
        std::vector<std::pair<bool, std::wstring>> files;  // (machine root?, version)
        bool installed;
        Expect program;
        // For Found the exact version text; for a failure a piece of the detail that must appear
        // in it.
        const char* version_or_detail;
    };
    const std::wstring v = L"120.0.2210.91";
    // The first two fields of each row must agree on every line except the folder-gone row, where
    // the installer sees a registration and the program sees no files.
    const Case cases[] = {
        {"nothing registered", {}, {}, false, Expect::NotInstalled, "no WebView2 runtime is registered"},
        {"per machine, the documented value", {v, {}, {}, {}}, {{true, v}}, true, Expect::Found, "120.0.2210.91"},
        {"per user, the documented value", {{}, v, {}, {}}, {{false, v}}, true, Expect::Found, "120.0.2210.91"},
        {"an uninstall left 0.0.0.0", {L"0.0.0.0", {}, {}, {}}, {}, false, Expect::NotInstalled, "no WebView2 runtime"},
        {"an empty value", {L"", L"", {}, {}}, {}, false, Expect::NotInstalled, "no WebView2 runtime"},
        {"0.0.0.0 for the user, installed for the machine", {v, L"0.0.0.0", {}, {}}, {{true, v}}, true, Expect::Found,
         "120.0.2210.91"},
        // The second source, whose folder may end in a separator.
        {"only the updater's folder record", {{}, {}, {}, L"<user>\\120.0.2210.91\\"}, {{false, v}}, true,
         Expect::Found, "120.0.2210.91"},
        {"too old to use", {{}, L"85.0.564.44", {}, {}}, {{false, L"85.0.564.44"}}, false, Expect::NotInstalled,
         "older than the required"},
        // Registered, files gone: installed as far as the installer can tell; the program
        // knows it cannot load it (and opens the app in the browser).
        {"registered but its folder is gone", {v, {}, {}, {}}, {}, true, Expect::CannotLoad, "is missing"},
        {"the newest of two", {L"118.0.2088.76", v, {}, {}}, {{true, L"118.0.2088.76"}, {false, v}}, true,
         Expect::Found, "120.0.2210.91"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Registry and folders are wiped and rebuilt before each case, so no case inherits the
        // previous one's values or files.
        clear();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        fs::create_directories(dir_);
        apply(c.registry);
        for (const auto& [machine, version] : c.files) install_files(machine ? machine_root_ : user_root_, version);

        EXPECT_EQ(installer_says(), c.installed ? "1" : "0");
        const auto found = find_installed_runtime(places());
        switch (c.program) {
            case Expect::Found: {
                // An ASSERT inside the loop ends the whole test, so later cases do not run once
                // one of them fails.
                ASSERT_TRUE(std::holds_alternative<FoundRuntime>(found)) << std::get<RuntimeFailure>(found).detail;
                EXPECT_EQ(runtime_version_text(std::get<FoundRuntime>(found).version), c.version_or_detail);
                break;
            }
            case Expect::NotInstalled:
            case Expect::CannotLoad: {
                ASSERT_TRUE(std::holds_alternative<RuntimeFailure>(found));
                const auto& failure = std::get<RuntimeFailure>(found);
                // NotInstalled and CannotLoad share this branch and differ only in the problem
                // they expect.
                EXPECT_EQ(failure.problem, c.program == Expect::NotInstalled ? RuntimeProblem::NotInstalled
                                                                              : RuntimeProblem::CannotLoad);
                EXPECT_NE(failure.detail.find(c.version_or_detail), std::string::npos) << failure.detail;
                break;
            }
        }
    }
}

TEST(RuntimeFolders, TheFolderNameIgnoresTrailingSeparators) {
    EXPECT_EQ(folder_name(L"C:\\x\\Application\\120.0.2210.91"), L"120.0.2210.91");
    EXPECT_EQ(folder_name(L"C:\\x\\Application\\120.0.2210.91\\"), L"120.0.2210.91");
    // Separators of both kinds, repeated, are all trimmed before the last name is taken.
    EXPECT_EQ(folder_name(L"C:\\x\\Application\\120.0.2210.91\\\\/"), L"120.0.2210.91");
    EXPECT_EQ(folder_name(L"120.0.2210.91"), L"120.0.2210.91");
    EXPECT_FALSE(version_value_means_installed(L"0.0.0.0"));
    EXPECT_FALSE(version_value_means_installed(L""));
    EXPECT_TRUE(version_value_means_installed(L"86.0.616.0"));
}

}  // namespace
}  // namespace quillora::win32
