#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/service_app.h"
#include "support/http_client.h"

namespace quillora::test {

using json = nlohmann::json;

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Reply {
  int status = 0;
  json body;        // parsed envelope (null when the body was not JSON)
  std::string raw;  // body as sent
  Headers headers;
  bool ok() const { return body.is_object() && body.value("success", false); }
  const json& data() const { return body.at("data"); }
  std::string error() const { return body.is_object() ? body.value("error", "") : ""; }
};

// The real service, in-process on a free loopback port, with its own config and data folders
// and a small web root.
class TestService {
 public:
  // `tune` may change the options before the service starts (worker counts, time limits).
  explicit TestService(const std::function<void(AppOptions&)>& tune = {});
  ~TestService();

  int port() const { return port_; }
  ServiceApp& app() { return *app_; }
  const std::filesystem::path& root() const { return dir_.path(); }

  Reply call(const std::string& action, const json& params = json::object(),
             const Headers& headers = {});
  Reply post(const std::string& path, const std::string& body, const std::string& contentType,
             const Headers& headers = {});
  Reply get(const std::string& path, const Headers& headers = {});

  // Creates an article with one chapter and one paragraph; returns their ids.
  struct Tree {
    std::string docId, chapterId, paragraphId;
  };
  Tree makeTree(const std::string& title = "测试文章");

 private:
  TempDir dir_;
  std::unique_ptr<ServiceApp> app_;
  std::thread thread_;
  int port_ = 0;
};

Reply toReply(const std::optional<HttpResult>& r);

}  // namespace quillora::test
