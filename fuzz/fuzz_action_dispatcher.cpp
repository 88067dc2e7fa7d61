// The action dispatcher, through the real service on loopback with a temporary data folder:
// whatever the body, the reply is a JSON envelope {success, data | error + errCode}, never a
// 5xx other than a storage refusal, and the database stays sound.
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/service_app.h"
#include "fuzz_check.h"
#include "support/http_client.h"

namespace {

// Every action but the AI ones, which would call out to a provider.
const char* const kActions[] = {
    "attachmentDrafts.create", "attachmentDrafts.delete", "attachmentDrafts.list", "attachments.ensure",
    "attachments.list", "attachments.update", "chapters.create", "chapters.delete", "chapters.list",
    "chapters.update", "conversations.create", "conversations.delete", "conversations.list",
    "documents.create", "documents.delete", "documents.get", "documents.importText", "documents.list",
    "documents.reorderChapters", "documents.update", "documents.export", "paragraphDrafts.create",
    "paragraphDrafts.delete", "paragraphDrafts.list", "paragraphs.create", "paragraphs.delete",
    "paragraphs.list", "paragraphs.reorder", "paragraphs.update", "settings.get", "settings.update",
    "templates.list", "turns.create", "turns.get", "turns.list", "turns.selectAnswer", "nonexistent.action"};

struct Service {
  std::filesystem::path dir;
  std::unique_ptr<quillora::ServiceApp> app;
  std::thread thread;
  std::unique_ptr<quillora::test::HttpClient> client;
  int port = 0;

  Service() {
    // Memory-backed where there is one: every save syncs the file, which would set the pace.
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    dir = base / ("quillora-fuzz-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "web");
    quillora::AppOptions o;
    o.port = 0;
    o.webRoot = dir / "web";
    o.configDir = dir / "config";
    o.dataDir = dir / "data";
    app = std::make_unique<quillora::ServiceApp>(o);
    port = app->bind();
    thread = std::thread([this] { app->serve(); });
    client = std::make_unique<quillora::test::HttpClient>(port);
  }
  ~Service() {
    app->stop();
    thread.join();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Service& service() {
  static Service s;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size < 1) return 0;
  Service& svc = service();
  std::string action = kActions[data[0] % (sizeof kActions / sizeof *kActions)];
  std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  quillora::test::Headers headers;
  if (data[0] & 0x80) headers.emplace("X-Language", "en");
  auto res = svc.client->post("/api/" + action, headers, body, "application/json");
  FUZZ_CHECK(res, "the service answers");
  FUZZ_CHECK(res->status < 500 || res->status == 503, "no internal error");
  if (action == "documents.export" && res->status == 200) return 0;  // the Markdown file itself
  auto reply = nlohmann::json::parse(res->body, nullptr, false);
  FUZZ_CHECK(reply.is_object() && reply.contains("success") && reply["success"].is_boolean(), "a JSON envelope");
  if (reply["success"]) {
    FUZZ_CHECK(reply.contains("data"), "success carries data");
  } else {
    FUZZ_CHECK(reply.value("error", "") != "" && reply.value("errCode", "") != "", "failure carries a message and a code");
  }
  static unsigned calls = 0;
  if (++calls % 512 == 0) {
    std::string check = svc.app->db().read([](quillora::Connection& c) {
      quillora::Stmt s = c.prepare("PRAGMA integrity_check");
      return s.step() ? s.text(0) : std::string();
    });
    FUZZ_CHECK(check == "ok", "the database stays sound");
  }
  return 0;
}
