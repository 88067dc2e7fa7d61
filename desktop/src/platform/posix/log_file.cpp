/*
 * Opens the log in binary append mode; on failure it returns null and sets error to the errno
 * text.
 */
#include "shell/log_file.h"

#include <cerrno>
#include <cstring>

namespace quillora {

std::FILE* open_log_for_append(const std::filesystem::path& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) error = std::strerror(errno);
    return file;
}

}  // namespace quillora
