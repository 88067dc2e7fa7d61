/*
 * Exercises the Windows crash log: crash_log_candidates reading LOCALAPPDATA through the real
 * process environment, write_crash_report moving on to the next candidate when one cannot be
 * opened, and the sharing mode of files opened by open_log_for_append. Each test works in its own
 * fresh folder and removes it at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/crash_report.h"
#include "shell/install_layout.h"
#include "shell/log_file.h"
#include "test_dirs.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

using test::read_file;

// The real environment and temporary folder, as the shell reads them on Windows.
TEST(WindowsCrashLog, GoesUnderLocalAppDataReadAsUnicode) {
    const fs::path root = test::fresh_dir("crash-unicode");
    const fs::path local = root / L"本地";
    // The earlier value is kept so it can be put back afterwards. A variable that was unset is put
    // back as an empty string.
    const std::wstring saved = _wgetenv(L"LOCALAPPDATA") ? _wgetenv(L"LOCALAPPDATA") : L"";
    _wputenv_s(L"LOCALAPPDATA", local.c_str());

    std::ostringstream diagnostics;
    const auto candidates = crash_log_candidates(process_env(), fs::temp_directory_path());
    // The first of the three candidates lies under the non-ASCII LOCALAPPDATA folder. That folder
    // name must survive the wide-character environment read.
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], local / "quillora" / "crash.log");

    const std::string text = write_crash_report(std::string("程序启动失败，原因：x"), candidates, diagnostics);
    EXPECT_EQ(diagnostics.str(), "");
    const fs::path log = local / "quillora" / "crash.log";
    EXPECT_EQ(read_file(log), "\n===== 澄墨轩 启动失败 =====\n[启动失败] 程序启动失败，原因：x\n\n");
    EXPECT_NE(text.find("（日志已写入：" + path_text(log) + "）"), std::string::npos)
        << text;
    _wputenv_s(L"LOCALAPPDATA", saved.c_str());
    fs::remove_all(root);
}

TEST(WindowsCrashLog, AFileInTheWayFallsBackToTheTemporaryFolder) {
    const fs::path root = test::fresh_dir("crash-blocked");
    // A plain file named quillora stops the folder from being created, so the first candidate
    // cannot be opened and the report goes to the second.
    std::ofstream(root / "quillora") << "not a folder";
    std::ostringstream diagnostics;
    const std::vector<fs::path> candidates{root / "quillora" / "crash.log", root / "tmp-quillora-crash.log"};
    const std::string text = write_crash_report(std::nullopt, candidates, diagnostics);
    // rfind from position 0 can only match at the start, so this asserts that the diagnostics
    // begin with the failure for the first path.
    EXPECT_EQ(diagnostics.str().rfind("[quillora] 无法打开日志 " + path_text(candidates[0]) + ": ", 0), 0u)
        << diagnostics.str();
    EXPECT_NE(read_file(candidates[1]).find(kMissingDetail), std::string::npos);
    EXPECT_NE(text.find(path_text(candidates[1])), std::string::npos);
    fs::remove_all(root);
}

// Another program may read, append to or delete the log while the shell holds it open.
TEST(WindowsCrashLog, OpenLogIsSharedForReadingWritingAndDeleting) {
    const fs::path root = test::fresh_dir("crash-share");
    const fs::path log = root / "crash.log";
    std::string error;
    std::FILE* first = open_log_for_append(log, error);
    ASSERT_NE(first, nullptr) << error;
    std::FILE* second = open_log_for_append(log, error);
    ASSERT_NE(second, nullptr) << error;
    std::fputs("one\n", first);
    std::fflush(first);
    std::fputs("two\n", second);
    std::fflush(second);
    EXPECT_EQ(read_file(log), "one\ntwo\n");
    // Deleting succeeds while both handles are still open only if they allow delete sharing. The
    // file is gone once the last handle closes.
    EXPECT_TRUE(DeleteFileW(log.c_str())) << GetLastError();
    std::fclose(first);
    std::fclose(second);
    EXPECT_FALSE(fs::exists(log));
    fs::remove_all(root);
}

}  // namespace
}  // namespace quillora
