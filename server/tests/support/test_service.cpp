/*
 * Starts a real ServiceApp on a loopback port chosen by the system. It runs in its own temporary
 * folder with a small web root, and its serve loop runs on a thread. Tests reach the app through
 * HTTP helpers that turn each response into a Reply with its JSON body parsed. TempDir gives each
 * service a fresh random folder and deletes it afterwards. makeTree builds an article with one
 * chapter and one paragraph for tests that need ids.
 */
#include "support/test_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace quillora::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  // Two random draws make the name, so parallel tests do not share a folder.
  path_ = fs::temp_directory_path() / ("quillora-test-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing in a destructor.
  fs::remove_all(path_, ec);
}

Reply toReply(const std::optional<HttpResult>& r) {
  Reply out;
  if (!r) return out;
  out.status = r->status;
  out.raw = r->body;
  out.headers = r->headers;
  // A body that is not JSON becomes null, while raw still holds the text.
  out.body = json::parse(r->body, nullptr, false);
  if (out.body.is_discarded()) out.body = nullptr;
  return out;
}

TestService::TestService(const std::function<void(AppOptions&)>& tune) {
  // A minimal web root: an index page and one asset with a hashed name, enough for the static-file
  // tests.
  fs::create_directories(dir_.path() / "web" / "assets");
  std::ofstream(dir_.path() / "web" / "index.html") << "<!doctype html><title>澄墨轩</title>";
  std::ofstream(dir_.path() / "web" / "assets" / "app-1a2b3c.js") << "console.log(1)";
  AppOptions o;
  o.port = 0;
  o.webRoot = dir_.path() / "web";
  o.configDir = dir_.path() / "config";
  o.dataDir = dir_.path() / "data";
  // tune may change any option before the app is built.
  if (tune) tune(o);
  app_ = std::make_unique<ServiceApp>(o);
  // Port 0 lets the system choose; bind reports the port actually taken.
  port_ = app_->bind();
  if (port_ <= 0) throw std::runtime_error("test service cannot bind");
  thread_ = std::thread([this] { app_->serve(); });
}

TestService::~TestService() {
  // stop must come first, or join would wait forever on the serve loop.
  app_->stop();
  thread_.join();
}

Reply TestService::post(const std::string& path, const std::string& body, const std::string& contentType,
                        const Headers& headers) {
  // A new client per call, so no connection outlives one request.
  HttpClient cli(port_);
  return toReply(cli.post(path, headers, body, contentType));
}

Reply TestService::call(const std::string& action, const json& params, const Headers& headers) {
  return post("/api/" + action, params.dump(), "application/json", headers);
}

Reply TestService::get(const std::string& path, const Headers& headers) {
  HttpClient cli(port_);
  return toReply(cli.get(path, headers));
}

TestService::Tree TestService::makeTree(const std::string& title) {
  Tree t;
  auto doc = call("documents.create", {{"title", title}, {"description", ""}, {"templateId", "novel"}});
  // EXPECT rather than ASSERT, because this helper returns a value; a failed step shows in the
  // test and leaves an empty id.
  EXPECT_TRUE(doc.ok()) << doc.raw;
  t.docId = doc.data()["id"];
  auto ch = call("chapters.create", {{"docId", t.docId}, {"title", "第一章"}});
  EXPECT_TRUE(ch.ok()) << ch.raw;
  t.chapterId = ch.data()["id"];
  auto p = call("paragraphs.create", {{"docId", t.docId}, {"chapterId", t.chapterId}, {"name", ""}});
  EXPECT_TRUE(p.ok()) << p.raw;
  t.paragraphId = p.data()["id"];
  return t;
}

}  // namespace quillora::test
