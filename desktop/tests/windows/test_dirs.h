#pragma once
// A fresh folder under the system's temporary folder, removed afterwards.
#include <windows.h>

#include <filesystem>
#include <string>

namespace quillora::test {

inline std::filesystem::path fresh_dir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quillora-win-" + std::to_string(GetCurrentProcessId()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace quillora::test
