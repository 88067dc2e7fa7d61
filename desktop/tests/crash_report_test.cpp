/*
 * Tests the startup-failure report: sorting a detail into a kind, the dialog and log text, and the
 * ordered log locations. It also tests write_crash_report, which appends to the first candidate it
 * can open and names that file in the returned text. Candidates that fail are reported on the
 * diagnostics stream. CrashReportTest gives each test a temporary folder named by process id and
 * test name, cleared before and after, so file tests cannot see each other's logs.
 */
#include "shell/crash_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "shell/startup_messages.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

// A missing name gives nullopt; an empty value stays a separate case, which the empty LOCALAPPDATA
// tests use.
EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("quillora-crash-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Anything already at the path is removed before "tmp" is created, so each test starts
        // empty.
        fs::remove_all(root_);
        fs::create_directories(root_ / "tmp");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

// "WebView2 error" and the code 0x80070002 are matched in any case. "WebView" alone or a generic
// runtime message stays StartupFailed. A runtime that "could not be loaded" is WebViewUnloadable,
// though the detail also names WebView2 and an error.
TEST(FailureKind, WebView2AndItsErrorCodeAreRecognisedInAnyCase) {
    struct Case {
        const char* detail;
        FailureKind kind;
    };
    const Case cases[] = {
        {"程序启动失败，原因：WebView2 error: 0x1", FailureKind::WebViewMissing},
        {"webVIEW2 ERROR", FailureKind::WebViewMissing},
        {"code 0X80070002", FailureKind::WebViewMissing},
        {"a WebView failed", FailureKind::StartupFailed},
        {"runtime error: Could not find the webview runtime, make sure it is installed",
         FailureKind::StartupFailed},
        {"", FailureKind::StartupFailed},
        // A registered runtime that cannot be used is its own kind, whatever else it names.
        {"程序启动失败，原因：WebView2 runtime could not be loaded: cannot load C:\\x.dll: error 193",
         FailureKind::WebViewUnloadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        EXPECT_EQ(failure_kind(c.detail), c.kind);
    }
}

// Every dialog body ends with the detail. A log entry is a blank line, a banner, then a bracketed
// kind label, and a detail of several lines is kept as given.
TEST(FailureReportText, BodiesAndEntryHaveTheAgreedShape) {
    EXPECT_EQ(dialog_body(FailureKind::StartupFailed, "D"),
              "程序启动时发生错误，未能打开窗口。\n\n请把下面的技术详情反馈给我们：\n\nD");
    const std::string webview = dialog_body(FailureKind::WebViewMissing, "D");
    EXPECT_TRUE(webview.starts_with("缺少 Microsoft Edge WebView2 运行时，程序无法启动。\n\n解决方法（任选其一）：\n1. 访问 https://"));
    EXPECT_TRUE(webview.ends_with(" 下载并安装\n2. 或重新运行安装包，让安装程序自动安装\n\n"
                                  "安装完成后重新启动本程序。\n\n—— 技术详情 ——\nD"));
    // The unloadable runtime is repaired, not installed again, and has its own label.
    const std::string unloadable = dialog_body(FailureKind::WebViewUnloadable, "D");
    EXPECT_TRUE(unloadable.starts_with("已安装的 Microsoft Edge WebView2 运行时无法加载")) << unloadable;
    EXPECT_NE(unloadable.find("修复"), std::string::npos) << unloadable;
    EXPECT_TRUE(unloadable.ends_with("—— 技术详情 ——\nD")) << unloadable;
    EXPECT_EQ(log_entry(FailureKind::WebViewUnloadable, "D"), "\n===== 澄墨轩 启动失败 =====\n[WebView2 无法加载] D\n");
    // A detail of several lines stays unchanged; only its first line shares the label's.
    EXPECT_EQ(log_entry(FailureKind::StartupFailed, "line 1\nline 2"),
              "\n===== 澄墨轩 启动失败 =====\n[启动失败] line 1\nline 2\n");
    // Fixes the byte length of kMissingDetail, so any change to that text shows here.
    EXPECT_EQ(std::string(kMissingDetail).size(), 77u);
}

// The order is LOCALAPPDATA/quillora/crash.log, then <tmp>/quillora-crash.log, then the bare name
// in the working folder. An empty LOCALAPPDATA gives way to XDG_DATA_HOME, else HOME/.local/share.
TEST(CrashLogCandidates, LocalAppDataFirstWhenSetAndNotEmpty) {
    const fs::path tmp = "/t";
    EXPECT_EQ(crash_log_candidates(env_of({{"LOCALAPPDATA", "/l"}, {"HOME", "/h"}}), tmp),
              (std::vector<fs::path>{"/l/quillora/crash.log", "/t/quillora-crash.log",
                                     "quillora-crash.log"}));
    // Unset or empty: this platform's own local data folder takes its place.
    EXPECT_EQ(crash_log_candidates(env_of({{"LOCALAPPDATA", ""}, {"HOME", "/h"}}), tmp).front(),
              "/h/.local/share/quillora/crash.log");
    EXPECT_EQ(crash_log_candidates(env_of({{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}), tmp).front(),
              "/x/quillora/crash.log");
    // With no such folder at all the first candidate is simply left out.
    EXPECT_EQ(crash_log_candidates(env_of({{"LOCALAPPDATA", ""}}), tmp),
              (std::vector<fs::path>{"/t/quillora-crash.log", "quillora-crash.log"}));
}

// root_/local/quillora does not exist yet, yet the log lands there and diagnostics stay empty. The
// returned text is the dialog body plus a note naming the file.
TEST_F(CrashReportTest, EntryGoesToTheFirstWritableCandidateAndIsNamedInTheDialog) {
    std::ostringstream diagnostics;
    const auto candidates = crash_log_candidates(
        env_of({{"LOCALAPPDATA", (root_ / "local").string()}}), root_ / "tmp");
    const std::string detail = messages::startup_failure_detail("boom", false);
    const std::string text = write_crash_report(detail, candidates, diagnostics);

    const fs::path log = root_ / "local" / "quillora" / "crash.log";
    EXPECT_EQ(text, dialog_body(FailureKind::StartupFailed, detail) + "\n\n（日志已写入：" +
                        log.string() + "）");
    EXPECT_EQ(read_file(log), "\n===== 澄墨轩 启动失败 =====\n[启动失败] 程序启动失败，原因："
                              "error encountered during setup hook: boom\n\n");
    EXPECT_EQ(diagnostics.str(), "");
}

// Entries are appended, not overwritten, and a nullopt detail is written as kMissingDetail.
TEST_F(CrashReportTest, TwoFailedStartsAppendTwoEntries) {
    std::ostringstream diagnostics;
    const std::vector<fs::path> candidates{root_ / "tmp" / "quillora-crash.log"};
    (void)write_crash_report("first", candidates, diagnostics);
    (void)write_crash_report(std::nullopt, candidates, diagnostics);
    EXPECT_EQ(read_file(candidates[0]),
              "\n===== 澄墨轩 启动失败 =====\n[启动失败] first\n\n"
              "\n===== 澄墨轩 启动失败 =====\n[启动失败] " + std::string(kMissingDetail) + "\n\n");
}

// A file named "quillora" blocks the folder, so the first candidate fails with "Not a directory".
// That failure goes to diagnostics and the entry goes to the tmp candidate.
TEST_F(CrashReportTest, FileInPlaceOfTheFolderFallsBackToTheTempFolder) {
    std::ofstream(root_ / "quillora") << "not a folder";
    std::ostringstream diagnostics;
    const auto candidates =
        crash_log_candidates(env_of({{"LOCALAPPDATA", root_.string()}}), root_ / "tmp");
    const std::string text = write_crash_report("detail", candidates, diagnostics);

    const fs::path fallback = root_ / "tmp" / "quillora-crash.log";
    EXPECT_TRUE(text.ends_with("（日志已写入：" + fallback.string() + "）"));
    EXPECT_NE(read_file(fallback).find("[启动失败] detail"), std::string::npos);
    EXPECT_EQ(diagnostics.str(), "[quillora] 无法打开日志 " +
                                     (root_ / "quillora" / "crash.log").string() +
                                     ": Not a directory\n");
}

TEST_F(CrashReportTest, NoWritableCandidateSendsTheEntryToStderrOnly) {
    std::ostringstream diagnostics;
    const std::vector<fs::path> candidates{root_ / "missing-dir-is-a-file"};
    // A folder cannot be opened as the log file, so every candidate fails. The text is the bare
    // dialog body with no path note, and the entry goes to the diagnostics stream.
    fs::create_directories(candidates[0]);  // a folder where the file should be
    const std::string text = write_crash_report("detail", candidates, diagnostics);
    EXPECT_EQ(text, dialog_body(FailureKind::StartupFailed, "detail"));
    EXPECT_NE(diagnostics.str().find("所有候选路径均不可写，日志仅输出到 stderr\n\n===== "),
              std::string::npos);
}

}  // namespace
}  // namespace quillora
