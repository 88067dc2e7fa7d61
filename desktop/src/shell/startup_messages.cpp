/*
 * Builds the Chinese user-facing texts of a failed start. Each is a fixed lead text joined with
 * the error, port or termination it is given, and service_not_found also names the packaging
 * script from product.h.
 */
#include "shell/startup_messages.h"

#include "shell/product.h"

namespace quillora::messages {

std::string bind_port_failed(const std::string& error) { return "无法绑定本地端口：" + error; }

std::string read_port_failed(const std::string& error) { return "读取本地端口失败：" + error; }

std::string service_not_found(const std::string& error) {
    return "未找到内置服务组件 quillora-server：" + error + "\n请先执行 " +
           product::kPackagingScript + " 重新打包。";
}

std::string service_start_failed(const std::string& error) {
    return "启动内置服务组件失败：" + error;
}

std::string service_not_ready(std::uint16_t port) {
    return "内置服务组件未在 15 秒内就绪（端口 " + std::to_string(port) +
           "）。\n可能被杀毒软件拦截，或组件启动即崩溃。";
}

std::string service_ended_early(std::uint16_t port, const std::string& termination,
                                const std::vector<std::string>& last_lines) {
    std::string text = "内置服务组件在就绪前已退出（端口 " + std::to_string(port) + "，" +
                       termination + "）。";
    // With no kept lines, a second line says the service left no output, instead of an empty list.
    if (last_lines.empty()) return text + "\n它没有留下任何输出。";
    text += "\n最后的输出：";
    // Each kept line goes on its own line, oldest first, in the order the trail holds them.
    for (const auto& line : last_lines) text += "\n" + line;
    return text;
}

std::string data_folder_in_use() {
    return "澄墨轩已经打开，正在使用同一个数据文件夹。\n请切换到已打开的澄墨轩窗口；"
           "若找不到它，请先结束仍在运行的澄墨轩，再重新启动。";
}

std::string invalid_window_url(const std::string& url, const std::string& error) {
    return "窗口地址无效（" + url + "）：" + error;
}

std::string startup_failure_detail(const std::string& message, bool from_toolkit) {
    // Only messages that do not come from the toolkit get the English setup-hook prefix before the
    // common lead text.
    const std::string cause =
        from_toolkit ? message : "error encountered during setup hook: " + message;
    return "程序启动失败，原因：" + cause;
}

}  // namespace quillora::messages
