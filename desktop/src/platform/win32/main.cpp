#include "platform/win32/win32_backend.h"
#include "shell/run_shell.h"

// A windows-subsystem program: no console. The command line is not read.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    quillora::win32::Win32Backend backend;
    return quillora::run_shell(backend);
}
