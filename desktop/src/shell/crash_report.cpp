/*
 * Handles a failed start. failure_kind sorts the error text into a kind, dialog_body and log_entry
 * build the Chinese dialog text and the log entry, and append_log_entry writes the entry to the
 * first candidate path that accepts it. write_crash_report ties these steps together and adds to
 * the dialog where the log was written.
 */
#include "shell/crash_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "shell/install_layout.h"
#include "shell/log_file.h"

namespace quillora {

// Only ASCII letters are lowered. The "could not be loaded" check must come first, because that
// text also contains "webview2" and would otherwise be sorted as WebViewMissing.
FailureKind failure_kind(const std::string& detail) {
    std::string lower = detail;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    // A registered runtime that cannot be used needs repairing, not installing.
    if (lower.find("webview2 runtime could not be loaded") != std::string::npos) {
        return FailureKind::WebViewUnloadable;
    }
    if (lower.find("webview2") != std::string::npos ||
        lower.find("0x80070002") != std::string::npos) {
        return FailureKind::WebViewMissing;
    }
    return FailureKind::StartupFailed;
}

std::string kind_label(FailureKind kind) {
    switch (kind) {
        case FailureKind::WebViewMissing: return "WebView2 缺失";
        case FailureKind::WebViewUnloadable: return "WebView2 无法加载";
        default: return "启动失败";
    }
}

std::string dialog_body(FailureKind kind, const std::string& detail) {
    if (kind == FailureKind::StartupFailed) {
        return "程序启动时发生错误，未能打开窗口。\n\n请把下面的技术详情反馈给我们：\n\n" + detail;
    }
    if (kind == FailureKind::WebViewUnloadable) {
        return std::string("已安装的 Microsoft Edge WebView2 运行时无法加载，程序无法启动。\n\n") +
               "解决方法（任选其一）：\n" +
               "1. 在“设置 > 应用 > 已安装的应用”中找到 Microsoft Edge WebView2 Runtime，选择“修改”进行修复\n" +
               "2. 或访问 " + kWebView2Download + " 重新下载并安装\n\n" + "完成后重新启动本程序。\n\n" +
               "—— 技术详情 ——\n" + detail;
    }
    return std::string("缺少 Microsoft Edge WebView2 运行时，程序无法启动。\n\n") +
           "解决方法（任选其一）：\n" + "1. 访问 " + kWebView2Download + " 下载并安装\n" +
           "2. 或重新运行安装包，让安装程序自动安装\n\n" + "安装完成后重新启动本程序。\n\n" +
           "—— 技术详情 ——\n" + detail;
}

std::string log_entry(FailureKind kind, const std::string& detail) {
    return std::string("\n===== ") + kFailureTitle + " =====\n[" + kind_label(kind) + "] " +
           detail + "\n";
}

// LOCALAPPDATA wins on every platform. Elsewhere, XDG_DATA_HOME is used only when it is an
// absolute path; otherwise HOME plus ".local/share" is used. With none of these there is no base.
std::optional<std::filesystem::path> local_app_data(const EnvLookup& env) {
    if (auto value = non_empty(env, "LOCALAPPDATA")) return path_from_text(*value);
#ifndef _WIN32
    if (auto xdg = non_empty(env, "XDG_DATA_HOME"); xdg && xdg->front() == '/') {
        return std::filesystem::path(*xdg);
    }
    if (auto home = non_empty(env, "HOME")) {
        return std::filesystem::path(*home) / ".local" / "share";
    }
#endif
    return std::nullopt;
}

// Tried in order: the app-data folder, then the temp folder if given, then a bare file name
// relative to the current directory, which is always present as the last resort.
std::vector<std::filesystem::path> crash_log_candidates(const EnvLookup& env,
                                                        const std::filesystem::path& temp_dir) {
    std::vector<std::filesystem::path> candidates;
    if (auto base = local_app_data(env)) candidates.push_back(*base / "quillora" / "crash.log");
    if (!temp_dir.empty()) candidates.push_back(temp_dir / "quillora-crash.log");
    candidates.push_back("quillora-crash.log");
    return candidates;
}

std::optional<std::filesystem::path> append_log_entry(const std::string& entry,
                                                     const std::vector<std::filesystem::path>& candidates,
                                                     std::ostream& diagnostics) {
    for (const auto& path : candidates) {
        // A failure to create the folder is ignored here; the open below then fails and is
        // reported.
        if (path.has_parent_path()) {
            std::error_code ignored;
            std::filesystem::create_directories(path.parent_path(), ignored);
        }
        std::string open_error;
        std::FILE* file = open_log_for_append(path, open_error);
        if (file == nullptr) {
            diagnostics << "[quillora] 无法打开日志 " << path_text(path) << ": " << open_error
                        << '\n';
            continue;
        }
        const bool written = std::fwrite(entry.data(), 1, entry.size(), file) == entry.size();
        // errno is saved straight after fwrite because fclose may overwrite it. When the write
        // succeeded but the close failed, the error reported is the one from fclose.
        const int write_errno = errno;
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed) {
            diagnostics << "[quillora] 写日志失败 " << path_text(path) << ": "
                        << std::strerror(written ? errno : write_errno) << '\n';
            continue;
        }
        return path;
    }
    // When no candidate works, the entry goes to `diagnostics`, so it is not lost.
    diagnostics << "[quillora] 所有候选路径均不可写，日志仅输出到 stderr\n" << entry;
    return std::nullopt;
}

std::string write_crash_report(const std::optional<std::string>& detail_in,
                               const std::vector<std::filesystem::path>& candidates,
                               std::ostream& diagnostics) {
    // A missing detail is replaced by kMissingDetail before classifying, so the dialog always has
    // a technical detail.
    const std::string detail = detail_in.value_or(kMissingDetail);
    const FailureKind kind = failure_kind(detail);
    const std::string body = dialog_body(kind, detail);
    // The extra line break leaves a blank line between successive entries in the log.
    if (auto written = append_log_entry(log_entry(kind, detail) + "\n", candidates, diagnostics)) {
        return body + "\n\n（日志已写入：" + path_text(*written) + "）";
    }
    return body;
}

}  // namespace quillora
