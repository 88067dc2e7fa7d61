#include "shell/portable_mode.h"

#include <system_error>

#include "shell/install_layout.h"

namespace quillora {

std::optional<std::filesystem::path> portable_data_folder(const std::filesystem::path& program) {
    const auto folder = program.parent_path();
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_regular_file(folder / kPortableMarker, ec)) return std::nullopt;
    return folder / kPortableDataFolder;
}

EnvLookup shell_environment(const EnvLookup& base, const std::optional<std::filesystem::path>& portable) {
    if (!portable) return base;
    const std::string folder = path_text(*portable);
    return [base, folder](const std::string& name) -> std::optional<std::string> {
        if (name == "LOCALAPPDATA") return folder;
        return base(name);
    };
}

EnvLookup shell_environment() {
    static const std::optional<std::filesystem::path> portable = [] {
        auto program = program_path();
        if (!program) return std::optional<std::filesystem::path>{};
        return portable_data_folder(program.value());
    }();
    return shell_environment(process_env(), portable);
}

Environment portable_service_environment(const std::optional<std::filesystem::path>& portable) {
    if (!portable) return {};
    // The service's default data folder is "Quillora" under LOCALAPPDATA: pointed at the
    // portable folder it stays the default, so a data folder chosen in the settings still
    // takes effect (a forced QUILLORA_DATA_DIR would silently override that choice).
    return {{"QUILLORA_CONFIG_DIR", path_text(*portable / "config")},
            {"LOCALAPPDATA", path_text(*portable)},
            {"QUILLORA_DATA_DIR", ""}};
}

}  // namespace quillora
