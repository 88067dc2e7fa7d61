#include "platform/data_folder_lock.h"

#include <system_error>
#include <thread>

#include "platform/native_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#endif

namespace quillora {

namespace fs = std::filesystem;

namespace {
// A file of its own rather than the database: SQLite takes and drops its own locks on that.
fs::path lockFile(const fs::path& folder) { return folder / "quillora.lock"; }

// Calls `tryOnce` until it takes the lock (true) or `patience` has passed.
template <typename Try>
bool keepTrying(std::chrono::milliseconds patience, Try tryOnce) {
  const auto end = std::chrono::steady_clock::now() + patience;
  while (!tryOnce()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}
}  // namespace

DataFolderInUse::DataFolderInUse(const fs::path& folder)
    : std::runtime_error("the data folder " + pathToUtf8(folder) + " is in use by another Quillora service") {}

#ifdef _WIN32

DataFolderLock::DataFolderLock(const fs::path& folder, std::chrono::milliseconds patience) {
  DWORD error = ERROR_SUCCESS;
  const bool taken = keepTrying(patience, [&] {
    // No sharing: a second opening fails with a sharing violation while this handle is open.
    handle_ = ::CreateFileW(lockFile(folder).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) return true;
    error = ::GetLastError();
    // Any other error ends the tries at once and is thrown below.
    return error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION;
  });
  if (handle_ != INVALID_HANDLE_VALUE) return;
  if (!taken || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) throw DataFolderInUse(folder);
  throw fs::filesystem_error("cannot open the data folder's lock file", lockFile(folder),
                             std::error_code(static_cast<int>(error), std::system_category()));
}

DataFolderLock::~DataFolderLock() { ::CloseHandle(handle_); }

#else

DataFolderLock::DataFolderLock(const fs::path& folder, std::chrono::milliseconds patience) {
  fd_ = ::open(lockFile(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0)
    throw fs::filesystem_error("cannot open the data folder's lock file", lockFile(folder),
                               std::error_code(errno, std::generic_category()));
  int error = 0;
  keepTrying(patience, [&] {
    error = ::flock(fd_, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    return error != EWOULDBLOCK && error != EINTR;
  });
  if (error == 0) return;
  if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
    // A file system that keeps no locks (some network and FUSE mounts): the service ran there
    // before the folder was locked, so it still does, unguarded, rather than not at all.
    std::cerr << "[quillora-server] warning: the data folder " << pathToUtf8(folder)
              << " cannot be locked here (" << std::strerror(error)
              << "); do not open it from a second app at the same time\n";
    return;
  }
  ::close(fd_);
  if (error == EWOULDBLOCK || error == EINTR) throw DataFolderInUse(folder);
  throw fs::filesystem_error("cannot lock the data folder", lockFile(folder),
                             std::error_code(error, std::generic_category()));
}

DataFolderLock::~DataFolderLock() { ::close(fd_); }

#endif

}  // namespace quillora
