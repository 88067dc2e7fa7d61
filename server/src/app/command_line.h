#pragma once
#include <string>
#include <vector>

namespace quillora {

// What the service's command line asks for. Everything the service needs to run comes from
// its environment; the command line only answers the questions any program answers.
struct CommandLine {
  enum class Action { Run, Help, Version, Error } action = Action::Run;
  std::string error;  // for Error: what was wrong, for standard error before the usage
};

CommandLine parseCommandLine(const std::vector<std::string>& args);

// The usage text: how to start it, its environment and what it serves.
std::string usageText();
std::string versionText();

}  // namespace quillora
