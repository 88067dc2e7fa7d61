/*
 * Makes a rename survive a power cut. On POSIX it fsyncs the source file, renames it, then fsyncs
 * the destination's folder. On Windows it flushes the file through a write handle, then moves it
 * with replace and write-through. Every failure throws filesystem_error naming both paths.
 */
#include "platform/durable_rename.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace quillora {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& a, const fs::path& b, std::error_code ec) {
  throw fs::filesystem_error(what, a, b, ec);
}

#ifndef _WIN32
std::error_code lastError() { return {errno, std::generic_category()}; }

// fsync of a file or a folder, opened read-only as POSIX allows for both.
void syncPath(const fs::path& path, int flags, const fs::path& other) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) fail("cannot open to sync", path, other, lastError());
  int rc = ::fsync(fd);
  // errno is captured before close, which may change it.
  std::error_code ec = rc != 0 ? lastError() : std::error_code();
  ::close(fd);
  if (rc != 0) fail("cannot sync", path, other, ec);
}
#else
std::error_code lastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }
#endif

}  // namespace

void durableRename(const fs::path& from, const fs::path& to) {
#ifndef _WIN32
  syncPath(from, 0, to);
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) fail("cannot rename", from, to, ec);
  // A bare file name has an empty parent, so the current folder is synced instead.
  fs::path folder = to.parent_path().empty() ? fs::path(".") : to.parent_path();
  syncPath(folder, O_DIRECTORY, to);
#else
  // FlushFileBuffers needs a handle opened with write access.
  HANDLE h = ::CreateFileW(from.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) fail("cannot open to sync", from, to, lastError());
  BOOL flushed = ::FlushFileBuffers(h);
  // The error is read before CloseHandle can replace it.
  std::error_code ec = flushed ? std::error_code() : lastError();
  ::CloseHandle(h);
  if (!flushed) fail("cannot sync", from, to, ec);
  // Windows cannot sync a folder; write-through makes the move itself durable before it returns.
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    fail("cannot rename", from, to, lastError());
#endif
}

}  // namespace quillora
