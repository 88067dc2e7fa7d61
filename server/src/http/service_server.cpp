/*
 * Connects the HTTP listener to the service's actions and web files. The listener calls admit with
 * each head before any body is read, refusal when its front door rejects a request, and handle
 * once a request has fully arrived. handle answers files and reused replies on the I/O thread and
 * queues actions on one of two worker pools. runAction parses the body, dispatches to a registered
 * or raw action and turns its exceptions into error envelopes. bind must come before serve (listen
 * does both), and serve creates the pools that handle uses.
 */
#include "http/service_server.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "actions/action_error.h"
#include "http/envelope.h"
#include "http/guards.h"
#include "http/request_json.h"
#include "store/db.h"

namespace quillora {

namespace {

using json = nlohmann::json;

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr std::size_t kMaxJsonDepth = 64;
// Bounds the body copied into a reply-cache key; larger requests always run as actions.
constexpr std::size_t kMaxReuseBodyBytes = 4096;

Lang requestLang(const HttpRequest& req) { return pickLang(req.header("X-Language"), req.header("Accept-Language")); }

HttpResponse errorReply(int status, const Text& msg, const std::string& code, Lang lang) {
  HttpResponse res;
  res.status = status;
  res.setContent(errorEnvelope(msg.in(lang), code), kJsonType);
  return res;
}

constexpr std::string_view kApiPrefix = "/api/";

// compare with position 0 and the prefix's length also works on shorter paths: "/api" compares
// unequal to "/api/".
bool isApiPath(const std::string& path) { return path.compare(0, kApiPrefix.size(), kApiPrefix) == 0; }

// The action named by a decoded path, or "" when the rest is not a plain name.
std::string actionName(const std::string& path) {
  // The path is already decoded, so "/api/a%2Fb" arrives as "a/b" and the loop below refuses it.
  std::string name = path.substr(kApiPrefix.size());
  // "/api/" alone gives an empty name, which runAction answers with 404 UNKNOWN_ACTION.
  if (name.empty()) return {};
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return {};
  return name;
}

// Every write runs in one transaction, so a failed one leaves nothing behind: the message
// can say so and tell the user what to do.
std::pair<Text, std::string> storageErrorText(StorageFault fault) {
  switch (fault) {
    case StorageFault::DiskFull:
      return {{"磁盘空间不足，这次没有保存（之前保存的内容都在）。请清理磁盘后重试",
               "The disk is full, so this was not saved (everything saved before is intact). Free some space and try again"},
              "DISK_FULL"};
    case StorageFault::ReadOnly:
      return {{"数据文件夹不可写，这次没有保存。请检查数据文件夹的权限或所在磁盘",
               "The data folder cannot be written to, so this was not saved. Check the folder's permissions or its disk"},
              "READ_ONLY"};
    case StorageFault::Busy:
      return {{"数据正被占用，这次没有保存，请稍后重试", "The data file is busy, so this was not saved; please try again in a moment"}, "BUSY"};
    case StorageFault::Corrupt:
      return {{"数据文件已损坏，无法读写。请从备份恢复数据文件夹",
               "The data file is damaged and cannot be used. Restore the data folder from a backup"},
              "STORAGE_CORRUPT"};
    case StorageFault::Other:
      break;
  }
  // StorageFault::Other, and any value the switch does not list, get this general message.
  return {{"读写数据文件失败，请检查数据文件夹", "Reading or writing the data file failed; please check the data folder"}, "STORAGE_ERROR"};
}

HttpResponse bodyFaultReply(BodyFault fault, Lang lang) {
  switch (fault) {
    case BodyFault::NotUtf8:
      return errorReply(400, {"请求内容不是有效的 UTF-8 文本", "The request body is not valid UTF-8 text"}, "BAD_ENCODING", lang);
    case BodyFault::NotJson:
      return errorReply(400, {"请求内容不是有效的 JSON", "The request body is not valid JSON"}, "BAD_JSON", lang);
    case BodyFault::NotObject:
      return errorReply(400, {"请求参数必须是一个 JSON 对象", "The request parameters must be a JSON object"}, "BAD_JSON", lang);
    case BodyFault::TooDeep:
      return errorReply(400,
                        {"请求参数嵌套过深（最多 " + std::to_string(kMaxJsonDepth) + " 层）",
                         "The request parameters are nested too deeply (at most " + std::to_string(kMaxJsonDepth) + " levels)"},
                        "BAD_PARAM", lang);
    case BodyFault::BadString:
      return errorReply(400,
                        {"请求参数中的文本含有空字符或不成对的代理码位，无法保存",
                         "A text in the request contains a NUL character or half of a surrogate pair and cannot be stored"},
                        "BAD_PARAM", lang);
  }
  // Reached only for a BodyFault value that the switch does not list.
  return errorReply(400, {"请求无效", "Invalid request"}, "BAD_REQUEST", lang);
}

}  // namespace

ServiceServer::ServiceServer(ServiceConfig config, Database& db, SettingsStore& settings, const ActionRegistry& actions)
    : config_(std::move(config)),
      db_(db),
      settings_(settings),
      actions_(actions),
      files_(config_.webRoot),
      listener_(std::make_unique<HttpListener>(config_.connections, static_cast<HttpHandler&>(*this))) {}

// The listener is stopped before the pools shut down, then destroyed while this object, its
// handler, still exists. The pools are null if serve never ran.
ServiceServer::~ServiceServer() {
  listener_->stop();
  if (actionPool_) actionPool_->shutdown();
  if (streamPool_) streamPool_->shutdown();
  listener_.reset();
}

// Guards run on the head alone, before any of the body is read, so a refused request costs
// nothing and its body is never taken for a request of its own.
std::optional<HttpResponse> ServiceServer::admit(const HttpRequest& head) {
  Lang lang = requestLang(head);
  // The Host header is checked on every request, files and actions alike, against the bound port.
  if (auto why = checkHost(head.header("Host"), config_.port)) return errorReply(403, *why, "FORBIDDEN_HOST", lang);
  // Origin is checked only when it is sent; requests without it pass.
  if (head.headers.has("Origin"))
    if (auto why = checkOrigin(head.header("Origin"), config_.port)) return errorReply(403, *why, "FORBIDDEN_ORIGIN", lang);
  if (isApiPath(head.path)) {
    if (head.method != "POST") {
      auto res = errorReply(405, {"服务操作只接受 POST 请求", "Service actions accept POST requests only"}, "METHOD_NOT_ALLOWED", lang);
      res.headers.set("Allow", "POST");
      return res;
    }
    // This check applies even when the body is empty.
    if (!isJsonContentType(head.header("Content-Type")))
      return errorReply(415, {"请求内容必须是 JSON（Content-Type: application/json）", "The request body must be JSON (Content-Type: application/json)"},
                        "UNSUPPORTED_MEDIA_TYPE", lang);
    return std::nullopt;
  }
  // Everything outside /api/ is a file request and may only be read.
  if (head.method != "GET" && head.method != "HEAD") {
    auto res = errorReply(405, {"页面文件只能读取", "Page files can only be read"}, "METHOD_NOT_ALLOWED", lang);
    res.headers.set("Allow", "GET, HEAD");
    return res;
  }
  return std::nullopt;
}

HttpResponse ServiceServer::refusal(FrontDoorRefusal why, const HttpRequest* head) {
  // Without a parsed head the Chinese text is used.
  Lang lang = head ? requestLang(*head) : Lang::Zh;
  const int status = statusOf(why);
  switch (why) {
    case FrontDoorRefusal::Malformed:
      return errorReply(status, {"请求格式无效", "The request is malformed"}, "BAD_REQUEST", lang);
    case FrontDoorRefusal::TimedOut:
      return errorReply(status, {"请求发送得太慢，已超时，请重试", "The request arrived too slowly and timed out; please try again"}, "TIMEOUT", lang);
    case FrontDoorRefusal::BodyTooLarge:
      return errorReply(status, {"请求内容过大", "The request is too large"}, "TOO_LARGE", lang);
    case FrontDoorRefusal::ContentCoding:
      return errorReply(status, {"不接受压缩的请求内容", "Compressed request bodies are not accepted"}, "UNSUPPORTED_MEDIA_TYPE", lang);
    case FrontDoorRefusal::Expectation:
      return errorReply(status, {"不支持的 Expect 请求头", "Unsupported Expect header"}, "BAD_REQUEST", lang);
    case FrontDoorRefusal::HeadTooLarge:
      return errorReply(status, {"请求头过大", "The request headers are too large"}, "HEADERS_TOO_LARGE", lang);
    case FrontDoorRefusal::Internal:
      break;
  }
  // Internal, and any refusal the switch does not list, always answers 500, whatever statusOf
  // would give.
  return errorReply(500, {"服务内部错误，请重试", "Internal service error; please try again"}, "INTERNAL", lang);
}

void ServiceServer::handle(std::shared_ptr<HttpExchange> exchange) {
  const HttpRequest& req = exchange->request();
  if (!isApiPath(req.path)) {
    // Files are answered on the spot: they are cached, and a page load should not queue
    // behind actions.
    exchange->respond(serveStatic(req));
    return;
  }
  std::string name = actionName(req.path);
  // A read asked again before any change is answered here, as a file is. Successful replies
  // only, which say the same in either language.
  std::string reuseKey;
  // Only small requests: a list's parameters are a few ids, and a huge body is not copied
  // into a key on the I/O thread.
  if (!name.empty() && req.body.size() <= kMaxReuseBodyBytes && actions_.reusable(name)) {
    // Names cannot contain '\n' (actionName allows only letters, digits, '_' and '.'), so two
    // different pairs of name and body never give the same key.
    reuseKey = name + '\n' + req.body;
    // A kept reply is returned only under the current generation; a newer generation empties the
    // cache first.
    if (auto kept = replies_.find(reuseKey, db_.generation())) {
      // find returns a copy, so this zero timing marks only this reply as reused, not the kept
      // one.
      kept->headers.set("Server-Timing", "app;dur=0;desc=reused");
      exchange->respond(std::move(*kept));
      return;
    }
  }
  // The shared exchange keeps the connection's request alive until a worker responds; name and key
  // are copied into the closure.
  auto job = [this, exchange, name, reuseKey = std::move(reuseKey)](bool streamRefused) {
    // Read before the action reads anything: its reply holds for this state of the data.
    const std::uint64_t generation = db_.generation();
    HttpResponse res;
    bool succeeded = false;
    try {
      res = runAction(exchange->request(), name, streamRefused, succeeded);
    } catch (...) {
      res = refusal(FrontDoorRefusal::Internal, &exchange->request());
      succeeded = false;
    }
    // Example: generation 7 when the action starts and 8 when it ends means a write may have
    // landed during its reads, so the reply is sent but not kept.
    if (succeeded && !reuseKey.empty() && db_.generation() == generation) replies_.keep(reuseKey, generation, res);
    exchange->respond(std::move(res));
  };
  if (streaming_.count(name)) {
    // When tryRun reports false, the job runs on an action worker with streamRefused set, which
    // answers 503 at once instead of streaming.
    if (streamPool_->tryRun([job] { job(false); })) return;
    actionPool_->run([job] { job(true); });
    return;
  }
  actionPool_->run([job] { job(false); });
}

HttpResponse ServiceServer::runAction(const HttpRequest& req, const std::string& name, bool streamRefused, bool& succeeded) {
  ActionContext ctx{db_, settings_, requestLang(req)};
  // An empty name skips both lookups and ends in the 404 below.
  const ActionHandler* handler = name.empty() ? nullptr : actions_.find(name);
  auto raw = name.empty() ? raw_.end() : raw_.find(name);
  if (!handler && raw == raw_.end())
    return errorReply(404, {"未知的服务操作：" + name, "Unknown service action: " + name}, "UNKNOWN_ACTION", ctx.lang);
  // Checked after the 404 so unknown names still get UNKNOWN_ACTION; streamRefused is set only for
  // names in streaming_, so at() finds its entry.
  if (streamRefused) return errorReply(503, streaming_.at(name), "TOO_MANY_STREAMS", ctx.lang);
  // The body is parsed only for known actions, and before the timer starts.
  auto parsed = parseActionBody(req.body, kMaxJsonDepth);
  if (auto* fault = std::get_if<BodyFault>(&parsed)) return bodyFaultReply(*fault, ctx.lang);
  const json& body = std::get<json>(parsed);

  const auto started = std::chrono::steady_clock::now();
  // Time spent inside the service, for the browser's developer tools and the benchmarks.
  auto stamp = [&](HttpResponse& res) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    char buf[48];
    std::snprintf(buf, sizeof buf, "app;dur=%.2f", ms);
    res.headers.set("Server-Timing", buf);
  };
  try {
    HttpResponse res;
    // Raw actions never set succeeded, so their replies are never kept for reuse.
    if (raw != raw_.end()) {
      raw->second(req, res, ctx, body);
    } else {
      json data = (*handler)(ctx, Params(body));
      res.setContent(okEnvelope(data), kJsonType);
      succeeded = true;
    }
    // Only replies built without an exception get Server-Timing; error replies carry none.
    stamp(res);
    return res;
  } catch (const ActionError& e) {
    return errorReply(e.httpStatus, e.message, e.code, ctx.lang);
  } catch (const DbError& e) {
    std::cerr << "[quillora-server] " << name << ": storage error: " << e.what() << "\n";
    // The log keeps the database's own message; the client gets only the classified text with 503.
    auto [msg, code] = storageErrorText(classifyStorageError(e.code));
    return errorReply(503, msg, code, ctx.lang);
  } catch (const std::exception& e) {
    std::cerr << "[quillora-server] " << name << ": internal error: " << e.what() << "\n";
    return errorReply(500, {"服务内部错误，请重试", "Internal service error; please try again"}, "INTERNAL", ctx.lang);
  }
}

HttpResponse ServiceServer::serveStatic(const HttpRequest& req) {
  HttpResponse res;
  std::optional<StaticFileCache::Hit> file;
  try {
    // A throwing lookup answers 500 and an empty one 404, both as plain text.
    file = files_.get(req.path);
  } catch (const std::exception& e) {
    std::cerr << "[quillora-server] " << e.what() << "\n";
    res.status = 500;
    res.setContent("Cannot read file", "text/plain; charset=utf-8");
    return res;
  }
  if (!file) {
    res.status = 404;
    res.setContent("Not found", "text/plain; charset=utf-8");
    return res;
  }
  // The content type, Cache-Control and the headers below come from the cached entry; the two
  // error replies above carry none of them.
  res.setContent(*file->body, file->contentType);
  res.headers.set("Cache-Control", file->cacheControl);
  res.headers.set("X-Content-Type-Options", "nosniff");
  res.headers.set("Content-Security-Policy", kContentSecurityPolicy);
  return res;
}

// False both when binding fails and when run returns false.
bool ServiceServer::listen() { return bind() > 0 && serve(); }

int ServiceServer::bind() {
  int port = listener_->bind(config_.host, config_.port);
  // With port 0 the port actually chosen is stored, so checkHost and checkOrigin compare against
  // it.
  if (port > 0) config_.port = port;
  return port;
}

bool ServiceServer::serve() {
  // The pools are created here rather than in the constructor, so no request may reach handle
  // before serve; run blocks until stop.
  actionPool_ = std::make_unique<WorkerPool>(config_.actionWorkers);
  streamPool_ = std::make_unique<WorkerPool>(config_.streamWorkers);
  bool ok = listener_->run();
  // Streams still running end on their own (their writes fail); queued jobs find the
  // connections closed.
  actionPool_->shutdown();
  streamPool_->shutdown();
  return ok;
}

void ServiceServer::stop() { listener_->stop(); }

}  // namespace quillora
