#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/service_app.h"

namespace {

quillora::ServiceApp* g_app = nullptr;

std::string env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string(fallback);
}

}  // namespace

int main() {
  std::string portText = env("PORT", "8420");
  char* end = nullptr;
  long port = std::strtol(portText.c_str(), &end, 10);
  if (!end || *end != '\0' || port < 1 || port > 65535) {
    std::cerr << "[quillora-server] PORT must be a number from 1 to 65535, got \"" << portText << "\"\n";
    return 2;
  }
  quillora::AppOptions options;
  options.host = env("HOST", "127.0.0.1");
  options.port = static_cast<int>(port);
  options.webRoot = env("QUILLORA_WEB_ROOT", "dist-h5");
  if (!std::filesystem::is_directory(options.webRoot))
    std::cerr << "[quillora-server] warning: web root " << options.webRoot << " is not a folder; pages will not load\n";

  try {
    quillora::ServiceApp app(options);
    g_app = &app;
    std::signal(SIGINT, [](int) { if (g_app) g_app->stop(); });
    std::signal(SIGTERM, [](int) { if (g_app) g_app->stop(); });
    if (app.bind() < 0) {
      std::cerr << "[quillora-server] cannot listen on " << options.host << ":" << options.port
                << " (is the port in use?)\n";
      return 1;
    }
    std::cerr << "[quillora-server] data folder " << app.dataDir().string() << "\n";
    std::cerr << "[quillora-server] listening on http://" << options.host << ":" << options.port << "/\n";
    bool ok = app.serve();
    g_app = nullptr;
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "[quillora-server] cannot start: " << e.what() << "\n";
    return 1;
  }
}
