#pragma once
#include <filesystem>

namespace quillora {

// Puts a completely written file in place so that a power cut leaves either the old name or
// the new file whole: the file's data reaches the disk first, then the rename, then the
// folder entry. Throws std::filesystem::filesystem_error.
void durableRename(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quillora
