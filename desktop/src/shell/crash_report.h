#pragma once
// The start-up failure report: the crash-log entry, where it goes, and the dialog text.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "shell/env.h"

namespace quillora {

enum class FailureKind { WebViewMissing, StartupFailed, WebViewUnloadable };

inline constexpr const char* kFailureTitle = "澄墨轩 启动失败";
inline constexpr const char* kMissingDetail =
    "(无错误详情：程序在初始化阶段退出，且未返回错误信息)";
inline constexpr const char* kWebView2Download =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

FailureKind failure_kind(const std::string& detail);
std::string kind_label(FailureKind kind);
std::string dialog_body(FailureKind kind, const std::string& detail);
// Without the final extra line feed, which is written after it.
std::string log_entry(FailureKind kind, const std::string& detail);

// The platform's local application data folder: LOCALAPPDATA when set and not empty;
// on Linux otherwise XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> local_app_data(const EnvLookup& env);

// Where the crash log may go, in order of preference.
std::vector<std::filesystem::path> crash_log_candidates(const EnvLookup& env,
                                                        const std::filesystem::path& temp_dir);

// Appends `entry` to the first candidate that takes it and returns that file; problems go to
// `diagnostics`, and when no candidate takes it the entry goes there too.
std::optional<std::filesystem::path> append_log_entry(const std::string& entry,
                                                     const std::vector<std::filesystem::path>& candidates,
                                                     std::ostream& diagnostics);

// Appends the entry to the first candidate that takes it and returns the dialog text;
// problems go to `diagnostics` and never stop the report.
std::string write_crash_report(const std::optional<std::string>& detail,
                               const std::vector<std::filesystem::path>& candidates,
                               std::ostream& diagnostics);

}  // namespace quillora
