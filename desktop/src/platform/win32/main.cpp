/*
 * Entry point of the windows-subsystem shell. It reads the command line as UTF-8 arguments and,
 * for help, version or a refused command, answers through the parent console or a message box and
 * exits. Only for OpenWindow does it go on to run the shell with the Win32 backend, and it returns
 * the shell's exit code.
 */
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/win32/win32_backend.h"
#include "shell/command_line.h"
#include "shell/product.h"
#include "shell/run_shell.h"
#include "shell/wide_text.h"

namespace {

// argv[0] is the program itself and is skipped. If CommandLineToArgvW fails, the list stays empty,
// as though no arguments were given.
std::vector<std::string> commandLineArguments() {
    std::vector<std::string> args;
    int count = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) args.push_back(quillora::utf8_from_wide(argv[i]));
        LocalFree(argv);
    }
    return args;
}

// A windows-subsystem program has no console of its own: the answer goes to the console of
// the command prompt it was started from, else into a message box.
void answer(const std::string& text, bool isError) {
    const std::wstring wide = quillora::wide_from_utf8(text);
    // Succeeds only when the parent process has a console, as a command prompt does. A start from
    // Explorer therefore falls through to the message box.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE out = GetStdHandle(isError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
        DWORD written = 0;
        if (out && out != INVALID_HANDLE_VALUE &&
            WriteConsoleW(out, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr))
            return;
    }
    // Also reached when the console write fails. The brand name becomes the box's title.
    MessageBoxW(nullptr, wide.c_str(), quillora::wide_from_utf8(quillora::product::kBrand).c_str(),
                MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const auto cl = quillora::readShellCommandLine(commandLineArguments());
    switch (cl.command) {
        case quillora::ShellCommand::ShowHelp:
            answer(quillora::shellUsage(), false);
            return 0;
        case quillora::ShellCommand::ShowVersion:
            answer(quillora::shellVersion(), false);
            return 0;
        case quillora::ShellCommand::Refuse:
            answer(quillora::shellRefusal(cl), true);
            // A refused command line exits with 2, while help and version exit with 0.
            return 2;
        case quillora::ShellCommand::OpenWindow:
            break;
    }
    quillora::win32::Win32Backend backend;
    return quillora::run_shell(backend);
}
