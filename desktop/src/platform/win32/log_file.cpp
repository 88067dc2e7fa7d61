/*
 * Opens a log file for appending as a C stream that other processes may still read, write, rename
 * or delete. CreateFileW opens or creates the file, the handle is wrapped in a CRT descriptor, and
 * the descriptor is wrapped in a FILE*. Each failure undoes the earlier steps and fills error.
 */
#include "shell/log_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/win32/win_error.h"

namespace quillora {

std::FILE* open_log_for_append(const std::filesystem::path& path, std::string& error) {
    // The CRT's own open does not share deletion; CreateFileW does.
    HANDLE handle = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = win32::error_text(GetLastError());
        return nullptr;
    }
    // Once this succeeds the descriptor owns the handle, so the later failure path closes fd and
    // not the handle.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        error = "cannot attach the log file to a C stream";
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "ab");
    if (file == nullptr) {
        _close(fd);
        error = "cannot attach the log file to a C stream";
    }
    return file;
}

}  // namespace quillora
