/*
 * Entry point of the service. It acts on the command line first, reads its options from the
 * environment and warns about a missing web root. It then builds the app, binds the port and
 * serves until a signal calls stop(). Each failure maps to a distinct exit status that the desktop
 * shell reads.
 */
#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/launch_environment.h"
#include "app/service_app.h"
#include "platform/native_path.h"

namespace {

// Read by the signal handlers. It is non-null only while the app exists and is serving.
quillora::ServiceApp* g_app = nullptr;
// The status for "cannot listen on the port": the desktop shell (kServicePortTakenExit) then
// starts the service again on another port.
constexpr int kExitPortTaken = 75;
// The status for "another service keeps this data folder": the desktop shell
// (kServiceDataFolderInUseExit) tells the writer to use the app that is already open.
constexpr int kExitDataFolderInUse = 73;

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program's own name, is skipped.
  const quillora::CommandLine cli = quillora::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (cli.action) {
    case quillora::CommandLine::Action::Help:
      std::cout << quillora::usageText();
      return 0;
    case quillora::CommandLine::Action::Version:
      std::cout << quillora::versionText();
      return 0;
    case quillora::CommandLine::Action::Error:
      std::cerr << "quillora-server: " << cli.error << "\n\n" << quillora::usageText();
      // Status 2 marks a usage error: a bad argument here, or a bad PORT below.
      return 2;
    case quillora::CommandLine::Action::Run:
      break;
  }
  auto read = quillora::optionsFromEnvironment();
  if (auto* error = std::get_if<std::string>(&read)) {
    std::cerr << "[quillora-server] " << *error << "\n";
    return 2;
  }
  const quillora::AppOptions options = std::get<quillora::AppOptions>(read);
  // This is a warning only; the service still starts and answers the API.
  if (!std::filesystem::is_directory(options.webRoot))
    std::cerr << "[quillora-server] warning: web root " << quillora::pathToUtf8(options.webRoot)
              << " is not a folder; pages will not load\n";

  try {
    quillora::ServiceApp app(options);
    g_app = &app;
    // A lambda with no captures converts to the plain function pointer that std::signal needs,
    // which is why it reaches the app through the global.
    std::signal(SIGINT, [](int) { if (g_app) g_app->stop(); });
    std::signal(SIGTERM, [](int) { if (g_app) g_app->stop(); });
    if (app.bind() < 0) {
      std::cerr << "[quillora-server] cannot listen on " << options.host << ":" << options.port
                << " (is the port in use?)\n";
      return kExitPortTaken;
    }
    std::cerr << "[quillora-server] data folder " << quillora::pathToUtf8(app.dataDir()) << "\n";
    std::cerr << "[quillora-server] listening on http://" << options.host << ":" << options.port << "/\n";
    bool ok = app.serve();
    // Cleared before `app` is destroyed at the end of the try block, so a late signal finds null
    // and does nothing.
    g_app = nullptr;
    return ok ? 0 : 1;
  } catch (const quillora::DataFolderInUse& e) {
    std::cerr << "[quillora-server] cannot start: " << e.what() << "\n";
    return kExitDataFolderInUse;
  } catch (const std::exception& e) {
    std::cerr << "[quillora-server] cannot start: " << e.what() << "\n";
    return 1;
  }
}
