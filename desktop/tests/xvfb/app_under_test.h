#pragma once
// A copy of the shell laid out in a temp folder beside a service and a web root, started
// on a test display with its standard error kept in a file.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillora::testing {

// The whole of a text file; empty when it does not exist (yet).
std::string read_text(const std::filesystem::path& file);

class AppUnderTest {
public:
    // `service` is copied in as quillora-server, `index_html` as dist-h5/index.html (or, when
    // it is a folder, as the whole of dist-h5).
    AppUnderTest(const std::filesystem::path& shell, const std::filesystem::path& service,
                 const std::filesystem::path& index_html);
    ~AppUnderTest();

    const std::filesystem::path& dir() const { return dir_; }
    // Starts the shell with the given display and extra environment.
    pid_t start(const std::string& display,
                const std::vector<std::pair<std::string, std::string>>& extra = {});
    // Exit status once the shell has ended within the time, else nothing.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    // Ids of running processes started from this folder's quillora-server.
    std::vector<pid_t> service_processes() const;
    std::string stderr_text() const;

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

}  // namespace quillora::testing
