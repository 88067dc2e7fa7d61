/*
 * Reads the port, host and web root from the environment, using the defaults when a variable is
 * unset or empty.
 */
#include "app/launch_environment.h"

#include <cstdlib>

#include "platform/native_path.h"

namespace quillora {

namespace {
std::string envOr(const char* name, const char* fallback) {
  std::string v = envUtf8(name);
  // An empty variable counts as unset, so an empty PORT means 8420.
  return v.empty() ? std::string(fallback) : v;
}
}  // namespace

std::variant<AppOptions, std::string> optionsFromEnvironment() {
  const std::string portText = envOr("PORT", "8420");
  char* end = nullptr;
  const long port = std::strtol(portText.c_str(), &end, 10);
  // The check requires every character to be a digit, so "80x" and "" are rejected, as are "0" and
  // "70000".
  if (!end || *end != '\0' || port < 1 || port > 65535)
    return "PORT must be a number from 1 to 65535, got \"" + portText + "\"";
  AppOptions options;
  options.host = envOr("HOST", "127.0.0.1");
  options.port = static_cast<int>(port);
  options.webRoot = pathFromUtf8(envOr("QUILLORA_WEB_ROOT", "dist-h5"));
  return options;
}

}  // namespace quillora
