#pragma once
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace quillora {

// Another service already keeps this data folder.
struct DataFolderInUse : std::runtime_error {
  explicit DataFolderInUse(const std::filesystem::path& folder);
};

// Keeps the data folder to this service for as long as it lives. Two services on one folder
// would each answer reads from replies they keep while their own data is unchanged, and so
// miss the other's writes; the second one to start is refused instead. The operating system
// lets go of the lock when the process ends, however it ends, so a crash leaves no stale lock.
class DataFolderLock {
 public:
  // Throws DataFolderInUse when another process still keeps the folder after `patience` (a
  // service that was just stopped may take a moment to be gone: the app closed and opened
  // again at once), and std::filesystem::filesystem_error when its lock file cannot be opened.
  // On a file system that keeps no locks it warns and holds nothing.
  explicit DataFolderLock(const std::filesystem::path& folder,
                          std::chrono::milliseconds patience = std::chrono::seconds(2));
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
#ifdef _WIN32
  void* handle_;
#else
  int fd_;
#endif
};

}  // namespace quillora
