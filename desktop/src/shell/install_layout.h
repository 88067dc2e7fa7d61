#pragma once
// Where the shell finds what ships beside it: the web root and the service executable.
#include <filesystem>
#include <string>

#include "shell/result.h"

namespace quillora {

// The program's own file path, as the platform reports it.
Result<std::filesystem::path> program_path();

// Path text handed to the service; bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The path a UTF-8 text names (the inverse of path_text).
std::filesystem::path path_from_text(const std::string& text);

// "dist-h5" inside the directory holding the program.
Result<std::string> web_root_beside(const Result<std::filesystem::path>& program);

// "quillora-server" plus the platform's executable suffix, beside the program. The file's
// existence is not checked: a missing file fails when the service is started.
Result<std::filesystem::path> locate_service(const Result<std::filesystem::path>& program,
                                             const std::string& executable_suffix);

// "quillora-server" with the suffix appended unless the name already ends in it.
std::string service_file_name(const std::string& executable_suffix);

}  // namespace quillora
