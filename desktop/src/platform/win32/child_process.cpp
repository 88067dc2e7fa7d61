#include "shell/child_process.h"

#include <windows.h>

#include <thread>
#include <vector>

#include "platform/win32/win_error.h"
#include "shell/startup_messages.h"
#include "shell/wide_text.h"

namespace quillora {
namespace {

struct OwnedHandle {
    HANDLE value = nullptr;
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE h) : value(h) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }
    void reset(HANDLE h = nullptr) {
        if (value != nullptr && value != INVALID_HANDLE_VALUE) CloseHandle(value);
        value = h;
    }
    HANDLE release() {
        HANDLE h = value;
        value = nullptr;
        return h;
    }
};

struct Job {
    HANDLE handle = nullptr;
    DWORD error = ERROR_SUCCESS;  // why there is none
};

// The job that ties the service to the shell: when the shell ends, however it ends, the
// system closes the job's last handle and kills every process in it. Never closed. A job
// without that limit would not do its one job, so it counts as none.
Job service_job() {
    static Job job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (created == nullptr) return Job{nullptr, GetLastError()};
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            const DWORD error = GetLastError();
            CloseHandle(created);
            return Job{nullptr, error};
        }
        return Job{created, ERROR_SUCCESS};
    }();
    return job;
}

struct ChildState {
    OwnedHandle process;
    OwnedHandle stdin_write;
};

class WindowsChild final : public ChildProcess {
public:
    WindowsChild(std::shared_ptr<ChildState> state, DWORD pid) : state_(std::move(state)), pid_(pid) {}

    void kill() override {
        // The handle keeps the process object alive, so this never hits a reused id.
        if (WaitForSingleObject(state_->process.value, 0) == WAIT_TIMEOUT) {
            TerminateProcess(state_->process.value, 1);
        }
    }

    long id() const override { return static_cast<long>(pid_); }

private:
    std::shared_ptr<ChildState> state_;
    DWORD pid_;
};

void read_lines(HANDLE pipe, ServiceEvent::Kind kind, std::shared_ptr<ServiceEventChannel> events) {
    LineSender lines(kind, *events);
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(pipe, buffer, sizeof buffer, &n, nullptr)) {
            const DWORD code = GetLastError();
            // The child closing its end is the normal end of the stream.
            if (code != ERROR_BROKEN_PIPE) {
                events->send(ServiceEvent::of(ServiceEvent::Kind::Error,
                                              "读取服务输出失败：" + win32::error_text(code)));
            }
            break;
        }
        if (n == 0) break;
        lines.feed(buffer, n);
    }
    lines.finish();
    CloseHandle(pipe);
    events->sender_done();
}

void wait_for_end(std::shared_ptr<ChildState> state, std::shared_ptr<ServiceEventChannel> events) {
    DWORD code = 0;
    if (WaitForSingleObject(state->process.value, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(state->process.value, &code)) {
        events->send(ServiceEvent::of(ServiceEvent::Kind::Error,
                                      "等待服务进程失败：" + win32::error_text(GetLastError())));
    } else {
        ServiceEvent ended = ServiceEvent::of(ServiceEvent::Kind::Terminated, "");
        ended.exit_code = static_cast<int>(code);  // there are no signals on Windows
        events->send(std::move(ended));
    }
    events->sender_done();
}

// "NAME=value\0...\0\0", the form CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT.
std::wstring environment_block(const Environment& environment) {
    std::wstring block;
    for (const auto& [name, value] : environment) {
        block += wide_from_utf8(name) + L"=" + wide_from_utf8(value);
        block += L'\0';
    }
    if (block.empty()) block += L'\0';
    block += L'\0';
    return block;
}

// One pipe whose child end is inheritable and whose shell end is not.
bool make_pipe(OwnedHandle& shell_end, OwnedHandle& child_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return false;
    shell_end.reset(child_reads ? write : read);
    child_end.reset(child_reads ? read : write);
    return SetHandleInformation(shell_end.value, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

Result<std::unique_ptr<ChildProcess>> start_child(const LaunchSettings& settings,
                                                  std::shared_ptr<ServiceEventChannel> events) {
    auto failed = [](DWORD code) { return Failure{messages::service_start_failed(win32::error_text(code))}; };

    OwnedHandle in_shell, in_child, out_shell, out_child, err_shell, err_child;
    if (!make_pipe(in_shell, in_child, true) || !make_pipe(out_shell, out_child, false) ||
        !make_pipe(err_shell, err_child, false)) {
        return failed(GetLastError());
    }

    // Only the three pipe ends are inherited, even when other threads create handles.
    HANDLE inherited[] = {in_child.value, out_child.value, err_child.value};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return failed(GetLastError());
    // Without the list the child would inherit every inheritable handle of the shell.
    if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                   nullptr, nullptr)) {
        const DWORD error = GetLastError();
        DeleteProcThreadAttributeList(attributes);
        return failed(error);
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in_child.value;
    startup.StartupInfo.hStdOutput = out_child.value;
    startup.StartupInfo.hStdError = err_child.value;
    startup.lpAttributeList = attributes;

    const std::wstring program = settings.program.native();
    std::wstring command_line = L"\"" + program + L"\"";
    std::wstring environment = environment_block(settings.environment);
    PROCESS_INFORMATION info{};
    // Suspended until it is in the job, so not even its first instruction runs outside.
    const BOOL created = CreateProcessW(
        program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
        environment.data(), nullptr, &startup.StartupInfo, &info);
    const DWORD create_error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    if (!created) return failed(create_error);

    OwnedHandle thread(info.hThread);
    auto state = std::make_shared<ChildState>();
    state->process.reset(info.hProcess);
    const Job job = service_job();
    if (job.handle == nullptr || !AssignProcessToJobObject(job.handle, info.hProcess)) {
        const DWORD code = job.handle == nullptr ? job.error : GetLastError();
        TerminateProcess(info.hProcess, 1);
        return failed(code);
    }
    ResumeThread(thread.value);

    // The child holds its own copies now; closing ours lets the reads end when it exits.
    in_child.reset();
    out_child.reset();
    err_child.reset();
    state->stdin_write.reset(in_shell.release());

    events->add_sender();
    events->add_sender();
    events->add_sender();
    std::thread(read_lines, out_shell.release(), ServiceEvent::Kind::StdoutLine, events).detach();
    std::thread(read_lines, err_shell.release(), ServiceEvent::Kind::StderrLine, events).detach();
    std::thread(wait_for_end, state, events).detach();
    return std::unique_ptr<ChildProcess>(std::make_unique<WindowsChild>(state, info.dwProcessId));
}

}  // namespace quillora
