/*
 * Parses the service's arguments into one action and supplies the help and version texts. Any
 * argument that is not help or version is an error.
 */
#include "app/command_line.h"

#include "quillora_version.h"

namespace quillora {

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine out;
  for (const std::string& a : args) {
    // Help always wins. Both "-h -V" and "-V -h" give Help.
    if (a == "--help" || a == "-h") {
      out.action = CommandLine::Action::Help;
    } else if (a == "--version" || a == "-V") {
      // Version applies only when help has not already been asked for earlier.
      if (out.action != CommandLine::Action::Help) out.action = CommandLine::Action::Version;
    } else {
      // The first unknown argument decides: a typo must not start a service on the default port.
      return {CommandLine::Action::Error, "unknown argument: " + a};
    }
  }
  // With no arguments, the action stays Run.
  return out;
}

std::string versionText() { return std::string("quillora-server ") + QUILLORA_VERSION + "\n"; }

std::string usageText() {
  // The defaults printed here need to match the fallbacks in launch_environment.cpp and
  // AppOptions.
  return "Usage: quillora-server [--help | --version]\n"
         "\n"
         "The built-in service of Quillora (澄墨轩): keeps every article in SQLite, answers the\n"
         "client's actions at POST /api/<resource>.<verb>, streams AI reviews and serves the\n"
         "client's pages. It listens until it receives SIGINT or SIGTERM. The desktop program\n"
         "starts it by itself; run it alone to use Quillora in a browser.\n"
         "\n"
         "Environment:\n"
         "  PORT                 port to listen on (default 8420)\n"
         "  HOST                 address to listen on (default 127.0.0.1; only loopback is served)\n"
         "  QUILLORA_WEB_ROOT    folder of the client's pages (default ./dist-h5)\n"
         "  QUILLORA_CONFIG_DIR  settings folder (default $XDG_CONFIG_HOME/quillora, %APPDATA%\\Quillora)\n"
         "  QUILLORA_DATA_DIR    data folder (default: the one chosen in the settings, else\n"
         "                       $XDG_DATA_HOME/quillora, %LOCALAPPDATA%\\Quillora)\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this text and exit\n"
         "  -V, --version  show the version and exit\n";
}

}  // namespace quillora
