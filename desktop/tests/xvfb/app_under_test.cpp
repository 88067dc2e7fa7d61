/*
 * Lays out a private copy of the shell, its service and its web root in a fresh temp folder,
 * starts the shell there with a chosen environment, and later reaps it and finds the service
 * processes it left behind. The constructor must run before start, which stores the shell's
 * process id in pid_. wait_exit sets pid_ back to -1 once the process is reaped, so the destructor
 * kills and waits only for a shell not yet reaped. service_processes matches on the executable
 * path inside this folder, so each instance sees only its own service copy.
 */
#include "app_under_test.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "x_session.h"

extern char** environ;

namespace quillora::testing {

namespace fs = std::filesystem;

namespace {
// Binds port 0 on loopback so the kernel picks a port, then reads it back. Returns 0 if the
// socket, bind or lookup fails. The socket is closed before returning, so the port is free when
// chosen but not reserved.
int system_free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}
}  // namespace

AppUnderTest::AppUnderTest(const fs::path& shell, const fs::path& service,
                           const fs::path& index_html) {
    // The process id plus a counter keeps several apps in one test process apart: pid 4120 gives
    // quillora-app-4120-1, then quillora-app-4120-2.
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("quillora-app-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // Clears leftovers of an earlier run that had the same pid and counter, which also keeps the
    // copy_file calls below from failing on existing targets.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "dist-h5");
    fs::create_directories(dir_ / "home");
    // Each app under test starts on a port the system gives out, remembered as if from an
    // earlier start: shells of tests run back to back would otherwise all begin at the app's
    // fixed range and meet the closing sockets of the one before.
    fs::create_directories(dir_ / "local" / "quillora");
    std::ofstream(dir_ / "local" / "quillora" / "shell-state.json") << "{\"port\":" << system_free_port() << "}\n";
    fs::copy_file(shell, dir_ / "quillora");
    fs::copy_file(service, dir_ / "quillora-server");
    // A folder replaces the whole web root; a single file becomes index.html.
    if (fs::is_directory(index_html)) {
        fs::copy(index_html, dir_ / "dist-h5", fs::copy_options::recursive);
    } else {
        fs::copy_file(index_html, dir_ / "dist-h5" / "index.html");
        // A test page's script, when it has one beside it: the real service's page policy
        // runs no inline script.
        fs::path script = fs::path(index_html).replace_extension(".js");
        if (fs::exists(script)) fs::copy_file(script, dir_ / "dist-h5" / script.filename());
    }
}

// Services are sent SIGKILL but not waited for here.
AppUnderTest::~AppUnderTest() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (pid_t service : service_processes()) ::kill(service, SIGKILL);
    std::error_code ignored;
    // The error_code form keeps a failing removal from throwing out of the destructor.
    fs::remove_all(dir_, ignored);
}

pid_t AppUnderTest::start(const std::string& display,
                          const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::pair<std::string, std::string>> settings = {
        {"DISPLAY", display},
        {"LOCALAPPDATA", (dir_ / "local").string()},
        {"HOME", (dir_ / "home").string()},
        {"QUILLORA_CONFIG_DIR", (dir_ / "config").string()},
        {"QUILLORA_DATA_DIR", (dir_ / "data").string()},
        // Test machines run as root in containers, where WebKit's sandbox and GPU
        // compositing are unavailable. Only tests set these.
        {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"},
        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
        {"LANG", "C.UTF-8"},
    };
    // Extras go after the defaults, so their names too are dropped from the inherited environment
    // below.
    settings.insert(settings.end(), extra.begin(), extra.end());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        // An entry without '=' makes find return npos, so the whole entry is taken as the name.
        const std::string name = entry.substr(0, entry.find('='));
        // The runner's LANGUAGE, LC_ALL and LC_MESSAGES are always dropped. The shell sees them
        // only when a test passes them in extra.
        bool replaced = name == "LANGUAGE" || name == "LC_ALL" || name == "LC_MESSAGES";
        for (const auto& s : settings) replaced = replaced || s.first == name;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : settings) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    // envp points into env's strings, so env must stay alive and unchanged until posix_spawn
    // returns.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string program = (dir_ / "quillora").string();
    const std::string log = (dir_ / "stderr.txt").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // O_TRUNC empties the log on each start, so a second start overwrites the first run's stderr.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The app's own folder as working directory, so a relative crash log stays in it.
    const fs::path previous = fs::current_path();
    // The child inherits the working directory at spawn time, so the test process switches into
    // the folder and back around the call.
    fs::current_path(dir_);
    // On failure pid_ is -1, which start returns and which wait_exit and the destructor treat as
    // no process.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    return pid_;
}

std::optional<int> AppUnderTest::wait_exit(std::chrono::milliseconds timeout) {
    int status = 0;
    const bool ended = wait_until(
        [&] { return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
    if (!ended) return std::nullopt;
    pid_ = -1;
    // A signal death maps to 128 plus its number, as shells report it: SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<pid_t> AppUnderTest::service_processes() const {
    std::vector<pid_t> found;
    const fs::path service = dir_ / "quillora-server";
    std::error_code ec;
    // If /proc cannot be read, ec is set and the loop yields nothing.
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code link_error;
        // An unreadable link gives an empty path, which never equals the service path.
        if (fs::read_symlink(entry.path() / "exe", link_error) != service) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // The stat line reads "pid (name) state …", and the name may hold spaces or ')'. The state
        // is therefore taken two characters after the last ')'. Zombies ('Z') are skipped because
        // they have ended.
        const auto close = text.rfind(')');
        if (close != std::string::npos && text.substr(close + 2, 1) == "Z") continue;
        found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// A file that cannot be opened gives an empty string.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string AppUnderTest::stderr_text() const { return read_text(dir_ / "stderr.txt"); }

}  // namespace quillora::testing
