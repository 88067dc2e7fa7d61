#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "quillora_version.h"

namespace quillora {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, ParsesTheQuestionsAnyProgramAnswers) {
  struct Case {
    std::vector<std::string> args;
    Action want;
  };
  const Case cases[] = {
      {{}, Action::Run},
      {{"--help"}, Action::Help},
      {{"-h"}, Action::Help},
      {{"--version"}, Action::Version},
      {{"-V"}, Action::Version},
      {{"--version", "--help"}, Action::Help},  // help says more, so it wins
      {{"--port=9000"}, Action::Error},         // the port comes from PORT, not from here
      {{"--help", "extra"}, Action::Error},
      {{"serve"}, Action::Error},
      {{""}, Action::Error},
  };
  for (const auto& c : cases) {
    CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.action, c.want) << ::testing::PrintToString(c.args);
    if (c.want == Action::Error) EXPECT_NE(cl.error.find("unknown argument"), std::string::npos);
  }
}

struct Outcome {
  int exitCode;
  std::string out;
};

// Runs the built service with the given arguments; standard error joins standard output.
Outcome runServer(const std::string& args) {
  // An unused port: if a test's argument were taken as "run", the service must not start on
  // a port another suite uses, and the test's timeout ends it.
  std::string cmd = "PORT=1 timeout 5 " + std::string(QUILLORA_SERVER_BIN) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  Outcome r{-1, {}};
  if (!p) return r;
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(CommandLine, TheProgramAnswersHelpAndVersionAndRefusesUnknownArguments) {
  Outcome help = runServer("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* word : {"Usage: quillora-server", "PORT", "HOST", "QUILLORA_WEB_ROOT", "QUILLORA_DATA_DIR", "QUILLORA_CONFIG_DIR"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  EXPECT_EQ(help.out.find("listening"), std::string::npos) << "help must not start the service";

  Outcome version = runServer("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("quillora-server ") + QUILLORA_VERSION + "\n");

  Outcome unknown = runServer("--frobnicate");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.out.find("unknown argument: --frobnicate"), std::string::npos);
  EXPECT_NE(unknown.out.find("Usage: quillora-server"), std::string::npos);
}

}  // namespace
}  // namespace quillora
