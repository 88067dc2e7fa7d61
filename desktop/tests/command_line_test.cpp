/*
 * Tests argument handling twice: directly through readShellCommandLine and the text helpers, then
 * by running the program with no display variables. Help wins over version in either order. Any
 * unrecognised argument, a file path included, is refused and named, and this happens before a
 * display is needed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/command_line.h"
#include "shell/product.h"

namespace quillora {
namespace {

// "-V" asks for the version and "-h" for help. The first unknown argument is recorded even when it
// follows a valid flag.
TEST(ShellCommandLine, AnswersHelpAndVersionAndRefusesTheRest) {
  const struct {
    std::vector<std::string> args;
    ShellCommand want;
    const char* refused;
  } cases[] = {
      {{}, ShellCommand::OpenWindow, ""},
      {{"--help"}, ShellCommand::ShowHelp, ""},
      {{"-V"}, ShellCommand::ShowVersion, ""},
      {{"--help", "--version"}, ShellCommand::ShowHelp, ""},
      {{"--version", "-h"}, ShellCommand::ShowHelp, ""},
      {{"/home/张三/小说.txt"}, ShellCommand::Refuse, "/home/张三/小说.txt"},
      {{"--version", "--verbose"}, ShellCommand::Refuse, "--verbose"},
  };
  for (const auto& c : cases) {
    ShellCommandLine cl = readShellCommandLine(c.args);
    EXPECT_EQ(cl.command, c.want) << ::testing::PrintToString(c.args);
    EXPECT_EQ(cl.refused, c.refused);
  }
  EXPECT_EQ(shellVersion(), std::string("quillora ") + product::kVersion + "\n");
  // rfind at 0 only checks that the refusal text starts with this message; more may follow.
  EXPECT_EQ(shellRefusal({ShellCommand::Refuse, "-x"}).rfind("quillora: unknown argument: -x\n", 0), 0u);
}

// The real program, without a display: the questions are answered all the same, and an
// unknown argument is refused before any window or service is tried.
TEST(ShellCommandLine, TheProgramAnswersWithoutADisplay) {
  const struct {
    const char* args;
    int exitCode;
    const char* says;
  } cases[] = {
      {"--help", 0, "Usage: quillora"},
      {"--version", 0, "quillora " QUILLORA_VERSION "\n"},
      {"--no-such-option", 2, "unknown argument: --no-such-option"},
      {"", 1, "no display"},
  };
  for (const auto& c : cases) {
    // env -u removes both display variables, timeout 10 bounds a hang, and 2>&1 merges stderr into
    // what is read.
    const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 ") + QUILLORA_SHELL_PATH + " " + c.args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[1024];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose gives the wait status, read with WIFEXITED and WEXITSTATUS. Expected codes: 0 for
    // answers, 2 for a refusal, 1 with no display.
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.args << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
  }
}

}  // namespace
}  // namespace quillora
