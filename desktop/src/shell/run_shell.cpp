#include "shell/run_shell.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <iostream>
#include <system_error>
#include <thread>

#include "shell/access_token.h"
#include "shell/crash_report.h"
#include "shell/menu_language.h"
#include "shell/portable_mode.h"
#include "shell/product.h"
#include "shell/startup_messages.h"
#include "shell/startup_sequence.h"

namespace quillora {
namespace {

using Clock = std::chrono::steady_clock;

long long elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

void fail_startup(Backend& backend, const Failure& failure) {
    // A second start on the same data is the writer looking for the app: its window is the
    // answer, and a message is left only for when that window cannot be found.
    if (failure.open_elsewhere && backend.bring_open_app_forward()) {
        std::cerr << "[quillora] the app is open already; its window was brought forward\n";
        backend.request_exit(0);
        return;
    }
    if (failure.not_a_fault) {
        backend.show_error_box(kFailureTitle, failure.message);
    } else {
        report_startup_failure(backend,
                               messages::startup_failure_detail(failure.message, failure.from_toolkit));
    }
    backend.request_exit(1);
}

// What one start of the program holds. The sequence is only touched on the loop's thread;
// the worker reaches it through Backend::post.
struct Startup {
    Startup(Backend& b, LaunchSteps launch) : backend(b), steps(std::move(launch)), started(Clock::now()) {}

    Backend& backend;
    LaunchSteps steps;
    Clock::time_point started;
    std::string access_token;
    ServiceChild service;
    StartupSequence sequence;
    Clock::time_point ready_at;
    // The worker that started the service stays until the application ends: on Linux the
    // service is killed when the thread that started it ends (so that it never outlives a
    // killed shell).
    std::thread worker;
    std::mutex mutex;
    std::condition_variable ended_signal;
    bool ended = false;
};

void apply(Startup& s, const StartupStep& step) {
    switch (step.action) {
        case StartupAction::ShowPage: {
            auto shown = s.backend.show_main_window(step.url);
            if (!shown) return fail_startup(s.backend, shown.failure());
            std::cerr << "[quillora] window shown " << elapsed_ms(s.ready_at)
                      << " ms after the service was ready\n";
            return;
        }
        case StartupAction::ReportFailure:
            return fail_startup(s.backend, *step.failure);
        case StartupAction::Wait:
        case StartupAction::Nothing:
            return;
    }
}

void start_service(Startup& s) {
    auto launched = launch_service(s.service, s.steps, s.access_token);
    const auto ready_at = Clock::now();
    if (launched) {
        std::cerr << "[quillora] service ready after " << elapsed_ms(s.started) << " ms (probe attempt "
                  << launched.value().probe_attempts << ")\n";
    } else {
        std::cerr << "[quillora] service not ready after " << elapsed_ms(s.started) << " ms\n";
    }
    s.backend.post([&s, launched = std::move(launched), ready_at] {
        if (!launched) return apply(s, s.sequence.service_failed(launched.failure()));
        s.ready_at = ready_at;
        apply(s, s.sequence.service_ready(launched.value().port));
    });
    std::unique_lock lock(s.mutex);
    s.ended_signal.wait(lock, [&s] { return s.ended; });
}

void startup_step(Startup& s) {
    // The service first and the window's half here while it starts; the web view's
    // processes take longest, so the menu waits until they are under way.
    s.worker = std::thread([&s] { start_service(s); });
    auto prepared = s.backend.prepare_main_window(s.access_token);
    std::cerr << "[quillora] window prepared after " << elapsed_ms(s.started) << " ms\n";
    if (prepared) {
        const AppMenu menu = build_app_menu(choose_menu_language(process_env()));
        auto installed = s.backend.install_menu(menu, [&backend = s.backend](const std::string& id) {
            if (auto script = menu_command_script(id)) {
                backend.evaluate_script(product::kMainWindowLabel, *script);
            }
        });
        if (!installed) prepared = installed;
    }
    apply(s, s.sequence.window_prepared(prepared));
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

int run_shell(Backend& backend, LaunchSteps steps) {
    Startup s(backend, std::move(steps));
    return backend.run(
        [&] {
            // A new key at every start: one seen by anything outside lasts only until the app
            // ends.
            auto token = make_access_token();
            if (!token) return fail_startup(backend, token.failure());
            s.access_token = std::move(token.value());
            startup_step(s);
        },
        [&] {
            // A service still starting is killed too, and its worker ends with it.
            s.service.stop_for_good();
            {
                std::lock_guard lock(s.mutex);
                s.ended = true;
            }
            s.ended_signal.notify_all();
            if (s.worker.joinable()) s.worker.join();
        });
}

int run_shell(Backend& backend) { return run_shell(backend, default_launch_steps()); }

}  // namespace quillora
