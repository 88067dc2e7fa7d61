/*
 * Tests how a file named "portable" beside the program moves the app's folders into a "data"
 * folder beside it. portable_data_folder looks at the program path and returns that folder or
 * nothing. Its result feeds two builders. shell_environment wraps an EnvLookup so that
 * LOCALAPPDATA points into the data folder while other names pass through.
 * portable_service_environment gives the variables meant for the service. The second test passes
 * that service environment through service_launch_settings to see how it meets inherited
 * variables.
 */
#include "shell/portable_mode.h"
#include "shell/install_layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>

namespace quillora {
namespace {

namespace fs = std::filesystem;

TEST(PortableMode, TheMarkerBesideTheProgramMovesEveryFolderBesideIt) {
    // The process id keeps parallel runs apart; removing first clears anything left by an earlier
    // run that had the same id.
    const fs::path dir = fs::temp_directory_path() / ("quillora-portable-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The program file is never created; only the folder it would sit in is looked at.
    const fs::path program = dir / "quillora.exe";
    // Stands for the inherited environment: LOCALAPPDATA and LANG are set and every other name is
    // unset.
    const EnvLookup base = [](const std::string& name) -> std::optional<std::string> {
        if (name == "LOCALAPPDATA") return "/home/u/local";
        if (name == "LANG") return "zh_CN.UTF-8";
        return std::nullopt;
    };

    // Installed: nothing changes.
    EXPECT_FALSE(portable_data_folder(program));
    // With no data folder, the wrapped lookup gives back exactly what base gives.
    EXPECT_EQ(shell_environment(base, std::nullopt)("LOCALAPPDATA"), "/home/u/local");
    EXPECT_TRUE(portable_service_environment(std::nullopt).empty());

    // A folder of that name is not the marker.
    fs::create_directories(dir / "portable");
    EXPECT_FALSE(portable_data_folder(program));
    // The folder is removed so that a file of the same name can take its place.
    fs::remove(dir / "portable");

    // A file holding just a newline is enough for the marker to count.
    std::ofstream(dir / "portable").put('\n');
    const auto data = portable_data_folder(program);
    ASSERT_TRUE(data);
    // The data folder is "data" in the program's own folder, for example
    // <tmp>/quillora-portable-<pid>/data.
    EXPECT_EQ(*data, dir / "data");
    const EnvLookup env = shell_environment(base, data);
    EXPECT_EQ(env("LOCALAPPDATA"), path_text(dir / "data"));
    // Names that portable mode does not handle still come from base unchanged.
    EXPECT_EQ(env("LANG"), "zh_CN.UTF-8");
    const Environment service = portable_service_environment(data);
    // The config folder lies under data/config, and QUILLORA_DATA_DIR is present with an empty
    // value rather than left out.
    const Environment expected = {{"QUILLORA_CONFIG_DIR", path_text(dir / "data" / "config")},
                                  {"LOCALAPPDATA", path_text(dir / "data")},
                                  {"QUILLORA_DATA_DIR", ""}};
    EXPECT_EQ(service, expected);
    fs::remove_all(dir);
}

// The portable folders win over what the environment says, and reach the service once; a
// forced data folder is cleared so that the one chosen in the settings still counts.
TEST(PortableMode, ServiceFoldersReplaceInheritedOnes) {
    const auto settings = service_launch_settings("/p/quillora-server", 37800, "/p/dist-h5", "k",
                                                  {{"QUILLORA_DATA_DIR", "/elsewhere"}, {"PATH", "/bin"},
                                                   {"LOCALAPPDATA", "/home/u/local"}},
                                                  portable_service_environment(fs::path("/p/data")));
    // PATH is the only inherited variable left. QUILLORA_DATA_DIR and LOCALAPPDATA each appear
    // once, holding the portable values and not "/elsewhere" or the user's folder.
    const Environment expected = {{"PATH", "/bin"},
                                  {"PORT", "37800"},
                                  {"HOST", "127.0.0.1"},
                                  {"QUILLORA_WEB_ROOT", "/p/dist-h5"},
                                  {"QUILLORA_ACCESS_TOKEN", "k"},
                                  {"QUILLORA_CONFIG_DIR", path_text(fs::path("/p/data") / "config")},
                                  {"LOCALAPPDATA", "/p/data"},
                                  {"QUILLORA_DATA_DIR", ""}};
    EXPECT_EQ(settings.environment, expected);
}

}  // namespace
}  // namespace quillora
