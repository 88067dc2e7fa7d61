#pragma once
#include <string>
#include <vector>

namespace quillora {

// The desktop program is started by the menu entry or the launcher with no arguments; it
// answers --help and --version as any program does, and refuses what it does not know so a
// mistyped option is not silently ignored.
enum class ShellCommand { OpenWindow, ShowHelp, ShowVersion, Refuse };

struct ShellCommandLine {
  ShellCommand command = ShellCommand::OpenWindow;
  std::string refused;  // the argument that was not understood
};

// args: the arguments after the program name, once the toolkit took its own options.
ShellCommandLine readShellCommandLine(const std::vector<std::string>& args);

std::string shellUsage();
std::string shellVersion();
// What to print for a refused command line: the reason, then the usage.
std::string shellRefusal(const ShellCommandLine& cl);

}  // namespace quillora
