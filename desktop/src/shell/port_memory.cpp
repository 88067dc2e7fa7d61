/*
 * Keeps the port of the last start as a one-field JSON file and picks the port for this start.
 * read_remembered_port and parse_port_state turn the file back into a port or nothing, and
 * remember_port writes it. choose_port tries the remembered port first, then the app's fixed
 * range, and finally the system's choice.
 */
#include "shell/port_memory.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "shell/crash_report.h"
#include "shell/install_layout.h"

namespace quillora {

std::optional<std::filesystem::path> port_state_file(const EnvLookup& env,
                                                     const std::filesystem::path& temp_dir) {
    if (auto base = local_app_data(env)) return *base / "quillora" / "shell-state.json";
    if (!temp_dir.empty()) return temp_dir / "quillora-shell-state.json";
    return std::nullopt;
}

std::optional<std::uint16_t> parse_port_state(const std::string& text) {
    // With exceptions off, broken text gives a discarded value instead of throwing. A quoted port
    // such as "37800" fails the integer check.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("port") ||
        !parsed["port"].is_number_integer()) {
        return std::nullopt;
    }
    const auto port = parsed["port"].get<long long>();
    // Zero and values above 65535 are refused before the narrowing cast, so {"port": 70000} gives
    // nothing rather than a wrapped port.
    if (port <= 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

std::string port_state_text(std::uint16_t port) {
    return nlohmann::json{{"port", port}}.dump() + "\n";
}

std::optional<std::uint16_t> read_remembered_port(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // A real state file is a few bytes; anything long is not ours.
    std::string text(4096, '\0');
    // Only the first 4096 bytes reach the parser; gcount trims the buffer to what was actually
    // read.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return parse_port_state(text);
}

Status remember_port(const std::filesystem::path& file, std::uint16_t port) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return Failure{"无法创建目录 " + path_text(file.parent_path()) + "：" + ec.message()};
    auto partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << port_state_text(port);
        // Closing before the check makes a failed flush show up as a stream error.
        out.close();
        if (!out) return Failure{"无法写入 " + path_text(partial)};
    }
    // The finished .partial file replaces the old one in a single rename. If the rename fails, the
    // leftover .partial file is removed.
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return Failure{"无法写入 " + path_text(file) + "：" + ec.message()};
    }
    return {};
}

Result<std::uint16_t> choose_port(std::optional<std::uint16_t> remembered,
                                  const std::function<bool(std::uint16_t)>& is_free,
                                  const std::function<Result<std::uint16_t>()>& pick_free) {
    if (remembered && is_free(*remembered)) return *remembered;
    for (std::uint16_t port = kFirstAppPort; port < kFirstAppPort + kAppPortCount; ++port) {
        // When nothing is remembered this comparison is unequal for every port, so all of 37800 to
        // 37899 are tried. A remembered port in that range that was found busy above is not probed
        // again.
        if (port != remembered && is_free(port)) return port;
    }
    return pick_free();
}

}  // namespace quillora
