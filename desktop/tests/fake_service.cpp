// Stands in for quillora-server in the shell's tests. FAKE_SERVICE_MODE chooses:
//   serve  (default) serve QUILLORA_WEB_ROOT over HTTP/1.1 on HOST:PORT
//   chatty like serve, after writing a few MiB to stdout and stderr
//   silent never listen, just stay alive
//   exit3  write two lines to stderr and exit with status 3
//   folder_in_use  exit with status 73 (another service keeps the data folder)
//   taken_once  exit with status 75 (port taken) unless FAKE_SERVICE_TAKEN_MARK exists,
//          which it creates; then serve
// FAKE_SERVICE_DELAY_MS delays listening; FAKE_SERVICE_LISTENING names a file created once
// it listens. FAKE_SERVICE_RECORD names a file that receives PORT, HOST, QUILLORA_WEB_ROOT
// and QUILLORA_ACCESS_TOKEN, then the access-token header of every request it answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string content_type(const std::string& path) {
    if (path.ends_with(".html")) return "text/html; charset=utf-8";
    if (path.ends_with(".js")) return "text/javascript";
    if (path.ends_with(".css")) return "text/css";
    return "application/octet-stream";
}

void answer(int fd, const std::string& root) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    std::istringstream line(request);
    std::string method, target;
    line >> method >> target;
    if (!env("FAKE_SERVICE_RECORD").empty()) {
        const std::string header = "\r\nX-Quillora-Token: ";
        const auto at = request.find(header);
        const std::string token =
            at == std::string::npos ? "(none)"
                                    : request.substr(at + header.size(), request.find("\r\n", at + 2) - at - header.size());
        std::ofstream(env("FAKE_SERVICE_RECORD"), std::ios::app) << "request " << target << " token=" << token << "\n";
    }
    target = target.substr(0, target.find_first_of("?#"));
    if (target == "/") target = "/index.html";
    std::string status = "200 OK", body, type = content_type(target);
    std::ifstream file(root + target, std::ios::binary);
    if (method != "GET" || target.find("..") != std::string::npos || !file) {
        status = "404 Not Found";
        body = "not found";
        type = "text/plain";
    } else {
        body.assign(std::istreambuf_iterator<char>(file), {});
    }
    const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                              "\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body;
    (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}

}  // namespace

int main() {
    const std::string mode = env("FAKE_SERVICE_MODE").empty() ? "serve" : env("FAKE_SERVICE_MODE");
    if (!env("FAKE_SERVICE_RECORD").empty()) {
        std::ofstream(env("FAKE_SERVICE_RECORD"))
            << "PORT=" << env("PORT") << "\nHOST=" << env("HOST")
            << "\nQUILLORA_WEB_ROOT=" << env("QUILLORA_WEB_ROOT")
            << "\nQUILLORA_ACCESS_TOKEN=" << env("QUILLORA_ACCESS_TOKEN") << "\n";
    }
    if (mode == "exit3") {
        std::fputs("fake service: cannot go on\nfake service: exiting with 3\n", stderr);
        return 3;
    }
    if (mode == "folder_in_use") {
        std::fputs("fake service: the data folder is in use by another service\n", stderr);
        return 73;
    }
    if (mode == "taken_once" && !std::ifstream(env("FAKE_SERVICE_TAKEN_MARK"))) {
        std::ofstream(env("FAKE_SERVICE_TAKEN_MARK")) << "yes";
        std::fputs("fake service: cannot listen (is the port in use?)\n", stderr);
        return 75;
    }
    if (mode == "silent") {
        for (;;) ::pause();
    }
    if (mode == "chatty") {
        const std::string chunk(64 * 1024, 'x');
        for (int i = 0; i < 64; ++i) {
            std::fwrite(chunk.data(), 1, chunk.size(), stdout);
            std::fwrite(chunk.data(), 1, chunk.size(), stderr);
        }
        std::fflush(stdout);
    }

    if (const int delay = std::atoi(env("FAKE_SERVICE_DELAY_MS").c_str()); delay > 0) {
        ::usleep(static_cast<useconds_t>(delay) * 1000);
    }
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(env("PORT").c_str())));
    ::inet_pton(AF_INET, env("HOST").c_str(), &address.sin_addr);
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server, 64) != 0) {
        std::perror("fake service: listen");
        return 2;
    }
    if (!env("FAKE_SERVICE_LISTENING").empty()) std::ofstream(env("FAKE_SERVICE_LISTENING")) << "yes";
    for (;;) {
        const int client = ::accept(server, nullptr, nullptr);
        if (client < 0) continue;
        answer(client, env("QUILLORA_WEB_ROOT"));
        ::close(client);
    }
}
