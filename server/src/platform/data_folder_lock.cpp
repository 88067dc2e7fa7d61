#include "platform/data_folder_lock.h"

#include <system_error>

#include "platform/native_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace quillora {

namespace fs = std::filesystem;

namespace {
// A file of its own rather than the database: SQLite takes and drops its own locks on that.
fs::path lockFile(const fs::path& folder) { return folder / "quillora.lock"; }
}  // namespace

DataFolderInUse::DataFolderInUse(const fs::path& folder)
    : std::runtime_error("the data folder " + pathToUtf8(folder) + " is in use by another Quillora service") {}

#ifdef _WIN32

DataFolderLock::DataFolderLock(const fs::path& folder) {
  // No sharing: a second opening fails with a sharing violation while this handle is open.
  handle_ = ::CreateFileW(lockFile(folder).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) throw DataFolderInUse(folder);
    throw fs::filesystem_error("cannot open the data folder's lock file", lockFile(folder),
                               std::error_code(static_cast<int>(error), std::system_category()));
  }
}

DataFolderLock::~DataFolderLock() { ::CloseHandle(handle_); }

#else

DataFolderLock::DataFolderLock(const fs::path& folder) {
  fd_ = ::open(lockFile(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0)
    throw fs::filesystem_error("cannot open the data folder's lock file", lockFile(folder),
                               std::error_code(errno, std::generic_category()));
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd_);
    if (error == EWOULDBLOCK) throw DataFolderInUse(folder);
    throw fs::filesystem_error("cannot lock the data folder", lockFile(folder),
                               std::error_code(error, std::generic_category()));
  }
}

DataFolderLock::~DataFolderLock() { ::close(fd_); }

#endif

}  // namespace quillora
