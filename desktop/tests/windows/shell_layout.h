#pragma once
// The shell as a user has it, for the tests that run the whole program: its files laid out
// in a fresh folder and an environment that keeps its folders inside that folder.
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/install_layout.h"
#include "shell/launch_settings.h"
#include "test_dirs.h"

namespace quillora {

namespace fs = std::filesystem;

// An installed layout: the programs side by side with dist-h5, in `install` under a fresh
// folder (a user profile named in Chinese puts it under "C:\Users\张三\...").
inline fs::path lay_out(const std::string& name, const fs::path& install = {}) {
    const fs::path dir = test::fresh_dir(name) / install;
    fs::create_directories(dir);
    fs::copy_file(QUILLORA_SERVER_EXE, dir / "quillora-server.exe");
    fs::copy_file(QUILLORA_SHELL_EXE, dir / "quillora.exe");
    fs::create_directories(dir / "dist-h5");
    std::ofstream(dir / "dist-h5" / "index.html") << "<!doctype html><title>澄墨轩</title>";
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "data");
    return dir;
}

// This environment with the shell's folders moved into `dir` (LOCALAPPDATA replaced, not
// added twice) and its dialogs turned into lines on standard error.
inline Environment test_shell_environment(const fs::path& dir) {
    Environment env;
    for (auto& entry : current_environment()) {
        if (_stricmp(entry.first.c_str(), "LOCALAPPDATA") != 0) env.push_back(entry);
    }
    env.insert(env.end(), {{"LOCALAPPDATA", path_text(dir / "local")},
                           {"QUILLORA_CONFIG_DIR", path_text(dir / "config")},
                           {"QUILLORA_DATA_DIR", path_text(dir / "data")},
                           {"QUILLORA_TEST_NO_DIALOGS", "1"}});
    return env;
}

}  // namespace quillora
