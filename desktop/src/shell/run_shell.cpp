#include "shell/run_shell.h"

#include <chrono>
#include <iostream>
#include <system_error>

#include "shell/crash_report.h"
#include "shell/menu_language.h"
#include "shell/portable_mode.h"
#include "shell/product.h"
#include "shell/service_launcher.h"
#include "shell/startup_messages.h"

namespace quillora {
namespace {

using Clock = std::chrono::steady_clock;

long long elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

void fail_startup(Backend& backend, const Failure& failure) {
    report_startup_failure(backend,
                           messages::startup_failure_detail(failure.message, failure.from_toolkit));
    backend.request_exit(1);
}

void startup_step(Backend& backend, ServiceChild& service, Clock::time_point started) {
    const auto env = process_env();
    const AppMenu menu = build_app_menu(choose_menu_language(env));
    auto installed = backend.install_menu(menu, [&backend](const std::string& id) {
        if (auto script = menu_command_script(id)) {
            backend.evaluate_script(product::kMainWindowLabel, *script);
        }
    });
    if (!installed) return fail_startup(backend, installed.failure());

    auto launched = launch_service(service, default_launch_steps());
    if (!launched) {
        std::cerr << "[quillora] service not ready after " << elapsed_ms(started) << " ms\n";
        return fail_startup(backend, launched.failure());
    }
    const auto ready_at = Clock::now();
    std::cerr << "[quillora] service ready after " << elapsed_ms(started) << " ms (probe attempt "
              << launched.value().probe_attempts << ")\n";

    const std::string url = "http://127.0.0.1:" + std::to_string(launched.value().port) + "/";
    auto opened = backend.open_main_window(url);
    if (!opened) return fail_startup(backend, opened.failure());
    std::cerr << "[quillora] window shown " << elapsed_ms(ready_at)
              << " ms after the service was ready\n";
}

}  // namespace

void report_startup_failure(Backend& backend, const std::optional<std::string>& detail) {
    std::error_code ec;
    auto temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp.clear();
    const std::string text =
        write_crash_report(detail, crash_log_candidates(shell_environment(), temp), std::cerr);
    std::cerr.flush();
    backend.show_error_box(kFailureTitle, text);
}

int run_shell(Backend& backend) {
    const auto started = Clock::now();
    ServiceChild service;
    return backend.run([&] { startup_step(backend, service, started); },
                       [&] { service.stop(); });
}

}  // namespace quillora
