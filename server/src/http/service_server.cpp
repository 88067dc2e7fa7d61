#include "http/service_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "actions/action_error.h"
#include "http/connection_stream.h"
#include "http/envelope.h"
#include "http/guards.h"
#include "http/static_files.h"
#include "store/db.h"
#include "text/utf8.h"

namespace quillora {

namespace {

Lang requestLang(const httplib::Request& req) {
  return pickLang(req.get_header_value("X-Language"), req.get_header_value("Accept-Language"));
}

void sendError(httplib::Response& res, int status, const Text& msg, const std::string& code, Lang lang) {
  res.status = status;
  res.set_content(errorEnvelope(msg.in(lang), code), "application/json; charset=utf-8");
}

bool isApiPath(const std::string& path) { return path.rfind("/api/", 0) == 0; }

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
  return {{"读写数据文件失败，请检查数据文件夹", "Reading or writing the data file failed; please check the data folder"}, "STORAGE_ERROR"};
}

// The accept loop hands each socket straight to the stage instead of to a worker.
struct InlineQueue : httplib::TaskQueue {
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// Set while a worker serves a stream request that found every stream worker busy.
thread_local bool t_streamRefused = false;

// The library copies a body given as a string; a whole article (several MB) is instead
// handed over and written from our own buffer.
void sendEnvelope(httplib::Response& res, std::string envelope) {
  constexpr std::size_t kCopyBelow = 64 * 1024;
  if (envelope.size() < kCopyBelow) {
    res.set_content(envelope, "application/json; charset=utf-8");
    return;
  }
  auto body = std::make_shared<const std::string>(std::move(envelope));
  res.set_content_provider(body->size(), "application/json; charset=utf-8",
                           [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                           });
}

}  // namespace

ServiceServer::ServiceServer(ServiceConfig config, Database& db, SettingsStore& settings, const ActionRegistry& actions)
    : config_(std::move(config)),
      db_(db),
      settings_(settings),
      actions_(actions),
      stage_(config_.connections, [this](std::shared_ptr<HttpConnection> c) { dispatch(std::move(c)); }) {
  http_.new_task_queue = [] { return new InlineQueue; };
  http_.onAccepted = [this](socket_t s) { stage_.adopt(s); };
  // Only shapes the Keep-Alive header the library sends; the stage enforces it.
  http_.set_keep_alive_timeout(std::max<long long>(1, config_.connections.idleTimeout.count() / 1000));
  http_.set_keep_alive_max_count(100000);
  http_.set_tcp_nodelay(true);
  http_.set_payload_max_length(config_.maxBodyBytes);

  // Guards run before the body is read, so a refused request costs nothing. A body over the
  // cap is drained by the library and answered 413 (see the error handler), so the client
  // still reads a clear reply instead of a reset connection.
  http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // The service only talks over loopback, where compressing costs time and saves nothing;
    // worse, a compressed event stream is held back until it ends. The library compresses
    // whenever the client accepts it, so the request's offer is dropped here. (The request
    // object is the server's own mutable local; the hook merely sees it as const.)
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    Lang lang = requestLang(req);
    if (auto why = checkHost(req.get_header_value("Host"), config_.port)) {
      sendError(res, 403, *why, "FORBIDDEN_HOST", lang);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin")) {
      if (auto why = checkOrigin(req.get_header_value("Origin"), config_.port)) {
        sendError(res, 403, *why, "FORBIDDEN_ORIGIN", lang);
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    if (isApiPath(req.path)) {
      if (req.method != "POST") {
        res.set_header("Allow", "POST");
        sendError(res, 405, {"服务操作只接受 POST 请求", "Service actions accept POST requests only"}, "METHOD_NOT_ALLOWED", lang);
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!isJsonContentType(req.get_header_value("Content-Type"))) {
        sendError(res, 415, {"请求内容必须是 JSON（Content-Type: application/json）", "The request body must be JSON (Content-Type: application/json)"},
                  "UNSUPPORTED_MEDIA_TYPE", lang);
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http_.Post(R"(/api/([A-Za-z0-9_.]+))", [this](const httplib::Request& req, httplib::Response& res) { handleAction(req, res); });
  http_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { handleStatic(req, res); });

  // Whatever the library refuses by itself (an unknown route, a body over the cap sent
  // without a length) still answers with an envelope under /api/.
  http_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    Lang lang = requestLang(req);
    if (isApiPath(req.path)) {
      if (res.status == 413)
        sendError(res, 413, {"请求内容过大", "The request is too large"}, "TOO_LARGE", lang);
      else if (res.status == 404)
        sendError(res, 404, {"未知的服务操作", "Unknown service action"}, "UNKNOWN_ACTION", lang);
      else
        sendError(res, res.status, {"请求无效", "Invalid request"}, "BAD_REQUEST", lang);
    } else if (res.status == 404) {
      res.set_content("Not found", "text/plain; charset=utf-8");
    }
    return httplib::Server::HandlerResponse::Handled;
  }));
}

void ServiceServer::handleAction(const httplib::Request& req, httplib::Response& res) {
  const std::string name = req.matches[1];
  ActionContext ctx{db_, settings_, requestLang(req)};
  const ActionHandler* handler = actions_.find(name);
  auto raw = raw_.find(name);
  if (!handler && raw == raw_.end()) {
    sendError(res, 404, {"未知的服务操作：" + name, "Unknown service action: " + name}, "UNKNOWN_ACTION", ctx.lang);
    return;
  }
  if (t_streamRefused && streamingPaths_.count(req.path)) {
    sendError(res, 503,
              {"同时进行的 AI 回答太多，请等其中一个结束后再试", "Too many AI answers are running at once; wait for one to finish and try again"},
              "TOO_MANY_STREAMS", ctx.lang);
    return;
  }
  if (!utf8::isValid(req.body)) {
    sendError(res, 400, {"请求内容不是有效的 UTF-8 文本", "The request body is not valid UTF-8 text"}, "BAD_ENCODING", ctx.lang);
    return;
  }
  json body = req.body.empty() ? json::object() : json::parse(req.body, nullptr, false);
  if (body.is_discarded()) {
    sendError(res, 400, {"请求内容不是有效的 JSON", "The request body is not valid JSON"}, "BAD_JSON", ctx.lang);
    return;
  }
  if (!body.is_object()) {
    sendError(res, 400, {"请求参数必须是一个 JSON 对象", "The request parameters must be a JSON object"}, "BAD_JSON", ctx.lang);
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  // Time spent inside the service, for the browser's developer tools and the benchmarks.
  auto stamp = [&] {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    char buf[48];
    std::snprintf(buf, sizeof buf, "app;dur=%.2f", ms);
    res.set_header("Server-Timing", buf);
  };
  try {
    if (raw != raw_.end()) {
      raw->second(req, res, ctx, body);
      stamp();
      return;
    }
    json data = (*handler)(ctx, Params(body));
    sendEnvelope(res, okEnvelope(data));
    stamp();
  } catch (const ActionError& e) {
    sendError(res, e.httpStatus, e.message, e.code, ctx.lang);
  } catch (const DbError& e) {
    std::cerr << "[quillora-server] " << name << ": storage error: " << e.what() << "\n";
    auto [msg, code] = storageErrorText(classifyStorageError(e.code));
    sendError(res, 503, msg, code, ctx.lang);
  } catch (const std::exception& e) {
    std::cerr << "[quillora-server] " << name << ": internal error: " << e.what() << "\n";
    sendError(res, 500, {"服务内部错误，请重试", "Internal service error; please try again"}, "INTERNAL", ctx.lang);
  }
}

void ServiceServer::handleStatic(const httplib::Request& req, httplib::Response& res) {
  auto file = resolveStaticFile(config_.webRoot, req.path);
  if (!file) {
    res.status = 404;
    res.set_content("Not found", "text/plain; charset=utf-8");
    return;
  }
  std::ifstream in(file->path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  if (!in && !in.eof()) {
    res.status = 500;
    res.set_content("Cannot read file", "text/plain; charset=utf-8");
    return;
  }
  res.set_header("Cache-Control", file->cacheControl);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Content-Security-Policy", kContentSecurityPolicy);
  res.set_content(buf.str(), file->contentType);
}

bool ServiceServer::listen() { return bind() > 0 && serve(); }

int ServiceServer::bind() {
  bool bound;
  if (config_.port == 0) {
    config_.port = http_.bind_to_any_port(config_.host);
    bound = config_.port > 0;
  } else {
    bound = http_.bind_to_port(config_.host, config_.port);
  }
  if (!bound) return -1;
  http_.widenBacklog();
  return config_.port;
}

void ServiceServer::dispatch(std::shared_ptr<HttpConnection> c) {
  if (streamingPaths_.count(c->path)) {
    if (streamPool_->tryRun([this, c] { serveOne(c, false); })) return;
    actionPool_->run([this, c] { serveOne(c, true); });
    return;
  }
  actionPool_->run([this, c] { serveOne(c, false); });
}

void ServiceServer::serveOne(const std::shared_ptr<HttpConnection>& c, bool streamRefused) {
  bool closed = false, ok;
  {
    ConnectionStream stream(*c, config_.readTimeoutMs, config_.writeTimeoutMs);
    t_streamRefused = streamRefused;
    ok = http_.serveRequest(stream, stopping_, closed);
    t_streamRefused = false;
  }
  if (ok && !closed && !stopping_) stage_.park(c);
}

bool ServiceServer::serve() {
  actionPool_ = std::make_unique<WorkerPool>(config_.actionWorkers);
  streamPool_ = std::make_unique<WorkerPool>(config_.streamWorkers);
  stage_.start();
  bool ok = http_.listen_after_bind();
  stopping_ = true;
  stage_.stop();
  actionPool_->shutdown();
  streamPool_->shutdown();
  return ok;
}

void ServiceServer::stop() {
  stopping_ = true;
  http_.stop();
}

}  // namespace quillora
