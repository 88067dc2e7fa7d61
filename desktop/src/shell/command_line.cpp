/*
 * Reads the shell's own arguments. Only help and version options are known, and any other argument
 * refuses the whole command line at once.
 */
#include "shell/command_line.h"

#include "shell/product.h"

namespace quillora {

// No arguments keep OpenWindow. ["-V", "--help"] and ["--help", "-V"] both give ShowHelp. ["-V",
// "-x"] returns Refuse with "-x" at "-x", whatever follows.
ShellCommandLine readShellCommandLine(const std::vector<std::string>& args) {
  ShellCommandLine cl;
  for (const std::string& a : args) {
    ShellCommand asked;
    if (a == "--help" || a == "-h") asked = ShellCommand::ShowHelp;
    else if (a == "--version" || a == "-V") asked = ShellCommand::ShowVersion;
    else return {ShellCommand::Refuse, a};
    // Help says more than the version, so it wins whatever the order.
    if (cl.command != ShellCommand::ShowHelp) cl.command = asked;
  }
  return cl;
}

std::string shellVersion() { return std::string("quillora ") + product::kVersion + "\n"; }

std::string shellUsage() {
  return std::string("Usage: quillora [--help | --version]\n\n") + product::kName + " (" + product::kBrand +
         ") opens its window and starts its built-in service (quillora-server, found beside\n"
         "this program) on a local port; all articles stay on this computer.\n\n"
         "Options:\n"
         "  -h, --help     show this text and exit\n"
         "  -V, --version  show the version and exit\n";
}

// The unknown argument comes first, then the full usage, so the user sees the accepted options.
std::string shellRefusal(const ShellCommandLine& cl) {
  return "quillora: unknown argument: " + cl.refused + "\n\n" + shellUsage();
}

}  // namespace quillora
