/*
 * Implements the scripted OpenAI-compatible provider. handle routes each request: chat completions
 * go to the worker pool, while the model list and the /fake control paths are answered inline.
 * chat logs the request body under mu_. It then either replies at once with an error or document
 * chosen by model name, or builds a vector of Steps and installs a stream callback that plays
 * them. stopping_ and the atomic counters are shared by the listener thread, pool workers and
 * stream callbacks. stop sets stopping_ first so that pauses and streams end before the thread is
 * joined and the pool shut down.
 */
#include "fake_provider.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillora::fake {

using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

std::string chunk(const json& delta) {
  // Frames one delta as a server-sent event: a "data: " line holding a chat.completion.chunk and
  // the blank line that closes the event. finish_reason is null, so the client keeps reading.
  return "data: " + json{{"id", "chatcmpl-fake"}, {"object", "chat.completion.chunk"},
                         {"choices", json::array({{{"index", 0}, {"delta", delta}, {"finish_reason", nullptr}}})}}
                        .dump() + "\n\n";
}
std::string content(const std::string& s) { return chunk({{"content", s}}); }
// End-of-stream marker; scripts that test a missing end simply leave it out.
const std::string kDone = "data: [DONE]\n\n";

std::string errorBody(const std::string& message, const std::string& type) {
  // OpenAI-shaped error object with a null code, used both for HTTP error bodies and inside a
  // stream.
  return json{{"error", {{"message", message}, {"type", type}, {"code", nullptr}}}}.dump();
}

// One step of a script: bytes to write, the time of writing as content, a pause, or cutting
// the connection.
struct Step {
  // Stamp carries no bytes: the content is made from the clock when the step runs, not when the
  // script is built.
  enum Kind { Write, Stamp, Pause, Drop } kind;
  std::string bytes;
  std::chrono::microseconds pause{0};
};
Step write(std::string b) { return {Step::Write, std::move(b), {}}; }
Step pause(std::chrono::microseconds d) { return {Step::Pause, {}, d}; }
Step drop() { return {Step::Drop, {}, {}}; }

// --- Stream shapes that must end in an answer or a clear error ---------------------------
std::string finishing(const json& delta, const std::string& reason) {
  // Unlike chunk, this carries no id or object fields, and it gives finish_reason as a string.
  return "data: " + json{{"choices", json::array({{{"index", 0}, {"delta", delta}, {"finish_reason", reason}}})}}.dump() + "\n\n";
}

// The script for one of these models, or nothing when the model is not one of them.
std::optional<std::vector<Step>> shapeScript(const std::string& model) {
  if (model == "fake-content-parts")
    return std::vector<Step>{write(chunk({{"content", json::array({{{"type", "text"}, {"text", "Part one, "}}, {{"type", "image_url"}}})}})),
                             write(chunk({{"content", json::array({{{"type", "text"}, {"text", "part two."}}})}})), write(kDone)};
  // A part whose "type" is a number: that event is malformed and skipped, the rest arrives.
  if (model == "fake-odd-part")
    return std::vector<Step>{write(chunk({{"content", json::array({{{"type", 1}, {"text", "lost"}}})}})), write(content("Still here.")),
                             write(kDone)};
  if (model == "fake-finish-stop") return std::vector<Step>{write(content("All said.")), write(finishing(json::object(), "stop")), write(kDone)};
  if (model == "fake-finish-length")
    return std::vector<Step>{write(content("The answer ran out ")), write(finishing(json::object(), "length")), write(kDone)};
  if (model == "fake-finish-filter")
    return std::vector<Step>{write(content("Some of it ")), write(finishing(json::object(), "content_filter")), write(kDone)};
  if (model == "fake-empty") return std::vector<Step>{write(finishing(json::object(), "stop")), write(kDone)};
  // No choices at all, only a top-level message the client may surface.
  if (model == "fake-empty-message")
    return std::vector<Step>{write("data: " + json{{"choices", json::array()}, {"message", "model is loading, retry shortly"}}.dump() + "\n\n"),
                             write(kDone)};
  if (model == "fake-think-close-only")
    return std::vector<Step>{write(content("Weigh the ")), pause(5ms), write(content("opening first.</th")), pause(5ms),
                             write(content("ink>\n\nThe opening works.")), write(kDone)};
  if (model == "fake-think-close-only-no-answer")
    return std::vector<Step>{write(content("Weigh the ")), pause(5ms), write(content("opening first.</think>")), write(kDone)};
  if (model == "fake-long-think") {
    std::vector<Step> script;
    // 600 reasoning events 50 ms apart make about 30 s of thinking before any content.
    for (int i = 0; i < 600; ++i) {
      script.push_back(write(chunk({{"reasoning_content", "hmm "}})));
      script.push_back(pause(50ms));
    }
    script.push_back(write(content("Finally.")));
    script.push_back(write(kDone));
    return script;
  }
  // nullopt lets chat try its own model names next.
  return std::nullopt;
}
// --- end of stream shapes ---------------------------------------------------------------

long long monotonicNs() {
  // Nanoseconds on the steady clock. Such values only mean something when compared with the same
  // clock on the same machine.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Default connection limits, with this object as the handler.
FakeProvider::FakeProvider() : listener_(ConnectionLimits{}, *this) {}

std::optional<HttpResponse> FakeProvider::admit(const HttpRequest&) { return std::nullopt; }

HttpResponse FakeProvider::refusal(FrontDoorRefusal why, const HttpRequest*) {
  // Status comes from statusOf for the refusal reason, with a plain-text body.
  HttpResponse res;
  res.status = statusOf(why);
  res.setContent("refused", "text/plain");
  return res;
}

void FakeProvider::handle(std::shared_ptr<HttpExchange> exchange) {
  const HttpRequest& req = exchange->request();
  HttpResponse res;
  if (req.method == "POST" && req.path == "/v1/chat/completions") {
    // Scripts sleep and stream: they run on workers of their own.
    pool_->run([this, exchange] {
      HttpResponse reply;
      chat(exchange->request(), reply);
      exchange->respond(std::move(reply));
    });
    return;
  }
  if (req.method == "POST" && req.path == "/fake/reset") {
    resetRequests();
    res.setContent("{}", "application/json");
  } else if (req.method != "GET") {
    res.status = 404;
  } else if (req.path == "/v1/models") {
    // --- The model list ---------------------------------------------------------------------
    // GET /v1/models lists the scripts; a key starting "sk-wrong" is refused with the key echoed,
    // and /moved/v1/models redirects to it (which must not be followed).
    const std::string auth = req.header("Authorization");
    // rfind at 0 is a prefix test. substr(7) drops "Bearer " so the reply echoes the key itself.
    if (auth.rfind("Bearer sk-wrong", 0) == 0) {
      res.status = 401;
      res.setContent(errorBody("Incorrect API key provided: " + auth.substr(7), "invalid_request_error"), "application/json");
    } else {
      json data = json::array();
      // fake-plain is listed twice, so clients see a duplicate id.
      for (const char* id : {"fake-plain", "fake-slow", "fake-reasoning", "fake-plain"}) data.push_back({{"id", id}, {"object", "model"}});
      res.setContent(json{{"object", "list"}, {"data", data}}.dump(), "application/json");
    }
  } else if (req.path == "/moved/v1/models") {
    // Redirects to the real list; a client that follows it would get the list instead of the 302.
    res.status = 302;
    res.headers.set("Location", "/v1/models");
    // --- end of the model list ----------------------------------------------------------------
  } else if (req.path == "/fake/stats") {
    Stats st = stats();
    // Each counter is loaded on its own, so the three values are not one snapshot.
    res.setContent(json{{"requests", st.requests}, {"active", st.active}, {"abandoned", st.abandoned}}.dump(), "application/json");
  } else if (req.path == "/fake/requests") {
    res.setContent(json(requests()).dump(), "application/json");
  } else if (req.path == "/fake/last-request") {
    res.setContent(lastRequest().dump(), "application/json");
  } else {
    res.status = 404;
  }
  exchange->respond(std::move(res));
}

FakeProvider::~FakeProvider() { stop(); }

int FakeProvider::start(int port) {
  // With port 0 the listener picks a free port and returns it. The pool and thread are only made
  // when binding gave a positive port, and main treats a negative result as failure.
  port_ = listener_.bind("127.0.0.1", port);
  if (port_ > 0) {
    pool_ = std::make_unique<WorkerPool>(64);
    thread_ = std::thread([this] { listener_.run(); });
  }
  return port_;
}

void FakeProvider::stop() {
  // Set first, so waitOrStop and the stream loops return before the join and the pool shutdown
  // wait on them.
  stopping_ = true;
  listener_.stop();
  if (thread_.joinable()) thread_.join();
  if (pool_) pool_->shutdown();
}

FakeProvider::Stats FakeProvider::stats() const { return {requests_.load(), active_.load(), abandoned_.load()}; }

std::vector<json> FakeProvider::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  // Returns a copy made under the lock, so callers read it without holding mu_.
  return log_;
}

void FakeProvider::resetRequests() {
  std::lock_guard<std::mutex> lock(mu_);
  log_.clear();
}

json FakeProvider::lastRequest() const {
  std::lock_guard<std::mutex> lock(mu_);
  return last_;
}

// Polls stopping_ every 5 ms rather than sleeping the whole time, so a 60 s wait ends within about
// 5 ms of stop. It returns false if a stop came during or right at the end of the wait.
bool FakeProvider::waitOrStop(std::chrono::milliseconds ms) const {
  auto until = std::chrono::steady_clock::now() + ms;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_) return false;
    std::this_thread::sleep_for(5ms);
  }
  return !stopping_;
}

void FakeProvider::chat(const HttpRequest& req, HttpResponse& res) {
  // Counted before parsing, so malformed bodies count too.
  ++requests_;
  // With exceptions off, bad JSON yields a discarded value instead of throwing. is_object is then
  // false, the model is empty, and no name matches, so the request ends in the final 404.
  json body = json::parse(req.body, nullptr, false);
  {
    std::lock_guard<std::mutex> lock(mu_);
    last_ = {{"body", body}, {"authorization", req.header("Authorization")}};
    // At most 500 bodies are kept; the oldest is dropped first.
    if (log_.size() >= 500) log_.erase(log_.begin());
    log_.push_back(body);
  }
  const std::string model = body.is_object() ? body.value("model", "") : "";
  const std::string auth = req.header("Authorization");
  // The key is the header with any "Bearer " prefix removed.
  const std::string key = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : auth;

  auto fail = [&](int status, const std::string& message, const std::string& type) {
    res.status = status;
    res.setContent(errorBody(message, type), "application/json");
  };
  if (model == "fake-error-401") return fail(401, "Incorrect API key provided: " + key + ". You can find your API key in your account.", "invalid_request_error");
  if (model == "fake-error-403") return fail(403, "This key may not use this model", "permission_denied");
  if (model == "fake-error-404") return fail(404, "The model `fake-error-404` does not exist", "invalid_request_error");
  if (model == "fake-error-429") return fail(429, "Rate limit reached for requests; quota exceeded", "rate_limit_exceeded");
  if (model == "fake-error-500") return fail(500, "The server had an error while processing your request", "server_error");
  if (model == "fake-error-503-html") {
    res.status = 503;
    // 503 with an HTML page instead of a JSON error body.
    return res.setContent("<html><body><h1>503 Service Unavailable</h1></body></html>", "text/html");
  }
  // Status stays at its default while the body is HTML, not an event stream.
  if (model == "fake-garbage") return res.setContent("<!doctype html><html><body>Welcome to nginx!</body></html>", "text/html");
  if (model == "fake-json")
    return res.setContent(json{{"choices", json::array({{{"index", 0}, {"message", {{"role", "assistant"}, {"content", "Whole reply at once."}}}}})}}.dump(),
                           "application/json");
  if (model == "fake-slow-start") {
    // Sends nothing for up to 60 s. A stop cuts the wait short, but the 500 reply is still built.
    waitOrStop(60s);
    return fail(500, "too late", "server_error");
  }

  std::vector<Step> script;
  if (auto shaped = shapeScript(model)) {
    script = std::move(*shaped);
  } else if (model == "fake-novel" || model == "fake-novel-slow") {
    // In pieces of a few characters, as providers stream; the slow one waits a minute first,
    // longer than any stop may take, and gives up the wait when the service stops asking.
    std::string text = novel_.reply(body);
    if (model == "fake-novel-slow") script.push_back(pause(60s));
    // Pieces of 48 bytes, grown while the next byte is a UTF-8 continuation byte (10xxxxxx), so no
    // character is split. For example, with one ASCII byte followed by 3-byte characters, byte 48
    // lies inside the 16th character, so that piece becomes 49 bytes.
    for (std::size_t at = 0; at < text.size();) {
      std::size_t n = std::min<std::size_t>(48, text.size() - at);
      while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
      script.push_back(write(content(text.substr(at, n))));
      at += n;
    }
    script.push_back(write(kDone));
  } else if (model == "fake-plain") {
    // The second piece cuts "世" in the middle of its bytes.
    std::string two = content("你好，世界。");
    // dump keeps non-ASCII as raw UTF-8, so the search finds the character. Cutting one byte after
    // its start makes the first write end inside it.
    std::size_t cut = two.find("世") + 1;
    script = {write(content("Hello, ")), pause(5ms), write(two.substr(0, cut)), pause(20ms), write(two.substr(cut)),
              write(content("The end.")), write(kDone)};
  } else if (model == "fake-reasoning") {
    // The first delta has a role and empty content; the second has null content, which the client
    // must not treat as text.
    script = {write(chunk({{"role", "assistant"}, {"content", ""}, {"reasoning_content", "First, "}})),
              write(chunk({{"reasoning_content", "weigh the opening."}, {"content", nullptr}})),
              write(content("The opening works.")), write(kDone)};
  } else if (model == "fake-reasoning-field") {
    script = {write(chunk({{"reasoning", "Thinking via reasoning."}})), write(content("Answer.")), write(kDone)};
  } else if (model == "fake-think-tags") {
    script = {write(content("<thi")), pause(5ms), write(content("nk>Pondering")), write(content(" more</th")), pause(5ms),
              write(content("ink>\n\nAnswer")), write(content(" <b>here</b>.")), write(kDone)};
  } else if (model == "fake-crlf") {
    // Turns every LF into CRLF, so each event ends in CRLF CRLF.
    auto crlf = [](std::string s) {
      std::string out;
      for (char ch : s) {
        if (ch == '\n') out += "\r\n";
        else out += ch;
      }
      return out;
    };
    // One data field spread over two data lines. Joined with a newline, as server-sent events
    // require, the two lines form valid JSON.
    std::string multi = "data: {\"choices\":[{\"delta\":\ndata: {\"content\":\"two lines\"}}]}\n\n";
    // Starts with a byte-order mark and a comment. It splits a CRLF across two writes, then sends
    // a non-JSON data line and a retry field before the two-line event.
    script = {write("\xEF\xBB\xBF: keep-alive\r\n\r\n"), write(crlf("event: message\nid: 1\n" + content("CRLF "))),
              write(": ping\r"), write("\n\r\n"), write(crlf("data: not json at all\n\n")), write(crlf("retry: 100\n" + multi)),
              write("data: {\"choices\":[{\"delta\":{\"content\":\" end\"}}]}\r"), pause(5ms), write("\n\r\n"), write(crlf(kDone))};
  } else if (model == "fake-error-event") {
    // The error arrives inside the stream and no end marker follows.
    script = {write(content("Partial ")), write("data: " + errorBody("Model overloaded, try later", "server_error") + "\n\n")};
  } else if (model == "fake-stall") {
    script = {write(content("Before the stall")), pause(60s), write(kDone)};
  } else if (model == "fake-drop") {
    // Drop ends the body without an end marker, in the middle of a word.
    script = {write(content("Half an ans")), pause(10ms), drop()};
  } else if (model == "fake-no-done") {
    script = {write(content("No end marker"))};
  } else if (model == "fake-slow") {
    // 1000 ticks 20 ms apart make a stream of about 20 s, long enough to stop mid-way.
    for (int i = 0; i < 1000; ++i) {
      script.push_back(write(content("tick " + std::to_string(i) + " ")));
      script.push_back(pause(20ms));
    }
    script.push_back(write(kDone));
  } else if (model.rfind("fake-bench-", 0) == 0) {
    // fake-bench-<count>-<microseconds between events>: contents are send times (ns, steady clock).
    int count = 1000, gapUs = 200;
    // Fields that do not parse keep their defaults: "fake-bench-50" gives 50 events 200 µs apart.
    std::sscanf(model.c_str(), "fake-bench-%d-%d", &count, &gapUs);
    for (int i = 0; i < count; ++i) {
      script.push_back({Step::Stamp, {}, {}});
      script.push_back(pause(std::chrono::microseconds(gapUs)));
    }
    script.push_back(write(kDone));
  } else {
    return fail(404, "The model `" + model + "` does not exist (fake provider)", "invalid_request_error");
  }

  // Shared ownership lets the stream callback keep the script after chat returns.
  auto steps = std::make_shared<std::vector<Step>>(std::move(script));
  res.headers.set("Cache-Control", "no-cache");
  res.setStream("text/event-stream", [this, steps](ChunkWriter& sink) {
    // Leave decrements active_ on every return path of the callback.
    ++active_;
    struct Leave {
      std::atomic<int>& n;
      ~Leave() { --n; }
    } leave{active_};
    for (const Step& s : *steps) {
      // Checked before each step, so a stop ends the stream at the next step.
      if (stopping_) return false;
      if (s.kind == Step::Pause) {
        // Pauses of 1 ms or more go through waitOrStop, truncated to whole milliseconds, so 1500
        // µs waits 1 ms. Shorter gaps, such as bench gaps, sleep directly and cannot be cut short
        // by a stop.
        if (s.pause >= 1ms) {
          if (!waitOrStop(std::chrono::duration_cast<std::chrono::milliseconds>(s.pause))) return false;
        } else {
          std::this_thread::sleep_for(s.pause);
        }
        continue;
      }
      if (s.kind == Step::Drop) return false;
      // Stamp content is the send time followed by ";", read when the step runs.
      std::string bytes = s.kind == Step::Stamp ? content(std::to_string(monotonicNs()) + ";") : s.bytes;
      // A failed write is counted as abandoned: the client left before the script ended.
      if (!sink.write(bytes)) {
        ++abandoned_;
        return false;
      }
    }
    return true;
  });
}

}  // namespace quillora::fake
