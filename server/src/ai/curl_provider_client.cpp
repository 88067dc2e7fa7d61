/*
 * Implements ProviderClient with libcurl. Each request runs as one easy handle inside its own
 * multi handle, so the loop in post() can check cancellation and time limits between short polls.
 * The header and body callbacks share a Transfer, which records when the last byte came. The first
 * body chunk captures the status and content type: 2xx bodies go to the caller's handler, and
 * other bodies are collected as errorBody. After the loop, the libcurl result, a stop by the
 * handler, or a non-2xx status is mapped to ProviderOutcome.failure, and every handle is freed.
 */
#include <curl/curl.h>

#include <mutex>

#include "ai/provider_client.h"

namespace quillora {

namespace {

using Clock = std::chrono::steady_clock;
// Largest error body kept for the caller to read a message from.
constexpr std::size_t kMaxErrorBody = 16 * 1024;
// Upper bound on how long the loop can go without checking time limits; the waker lets
// cancellation end a wait sooner.
constexpr int kPollMs = 50;

// Lives on post()'s stack and reaches the callbacks through the WRITEDATA and HEADERDATA pointers.
struct Transfer {
  const OnProviderData* onData;
  CURL* easy = nullptr;
  ProviderOutcome outcome;
  bool headersSeen = false;
  bool success = false;
  bool stoppedByHandler = false;
  Clock::time_point lastByte;
  bool anyByte = false;
};

void noteByte(Transfer& t) {
  t.anyByte = true;
  t.lastByte = Clock::now();
}

// Header bytes only count as activity; headersSeen is set by the first body chunk.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  noteByte(t);
  (void)data;
  return size * n;
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t len = size * n;
  noteByte(t);
  // Status and content type are read once, at the first body chunk.
  if (!t.headersSeen) {
    t.headersSeen = true;
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    t.outcome.httpStatus = static_cast<int>(code);
    char* ct = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &ct);
    if (ct) t.outcome.contentType = ct;
    t.success = code >= 200 && code < 300;
  }
  if (!t.success) {
    // Only the room left is appended (16000 bytes held, 1000 arriving keeps 384); the full length
    // is still returned so the transfer goes on.
    if (t.outcome.errorBody.size() < kMaxErrorBody)
      t.outcome.errorBody.append(data, std::min(len, kMaxErrorBody - t.outcome.errorBody.size()));
    return len;
  }
  if (!(*t.onData)(std::string_view(data, len))) {
    t.stoppedByHandler = true;
    return 0;  // makes libcurl end the transfer with a write error
  }
  return len;
}

ProviderFailure classify(CURLcode rc, const Transfer& t) {
  switch (rc) {
    case CURLE_COULDNT_CONNECT: return ProviderFailure::ConnectRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ProviderFailure::ResolveFailed;
    // A timeout after any byte has arrived is a stall; before that, the connection never got
    // going.
    case CURLE_OPERATION_TIMEDOUT: return t.anyByte ? ProviderFailure::Stalled : ProviderFailure::ConnectTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED: return ProviderFailure::Tls;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP2: return ProviderFailure::Dropped;
    default: return ProviderFailure::Other;
  }
}

class CurlProviderClient : public ProviderClient {
 public:
  // libcurl's global setup runs once per process, however many clients are made.
  CurlProviderClient() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  ProviderOutcome post(const ProviderRequest& req, const ProviderLimits& limits, const OnProviderData& onData,
                       Cancellation& cancel) override {
    Transfer t;
    t.onData = &onData;
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    t.easy = easy;
    // If either handle is missing, nothing has been set up yet, so only the handle that exists is
    // freed.
    if (!easy || !multi) {
      if (easy) curl_easy_cleanup(easy);
      if (multi) curl_multi_cleanup(multi);
      t.outcome.failure = ProviderFailure::Other;
      t.outcome.detail = "cannot initialise libcurl";
      return t.outcome;
    }

    curl_slist* headers = nullptr;
    const bool isGet = req.method == "GET";
    if (!isGet) headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, isGet ? "Accept: application/json" : "Accept: text/event-stream");
    std::string auth;
    if (!req.apiKey.empty()) {
      auth = "Authorization: Bearer " + req.apiKey;
      headers = curl_slist_append(headers, auth.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (isGet) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
      // libcurl reads POSTFIELDS from req.body without copying, which holds because req outlives
      // this call.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    // Keeps libcurl from using signals for timeouts, which matters when requests run on several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    // Never follow a redirect: the Authorization header must reach only the configured address.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Quillora");
    // Proxies come from HTTPS_PROXY / NO_PROXY (libcurl's defaults); CAs from the system store.
    curl_multi_add_handle(multi, easy);
    // Lets a cancellation interrupt curl_multi_poll; it is cleared again before the multi handle
    // is freed.
    cancel.setWaker([multi] { curl_multi_wakeup(multi); });

    const auto start = Clock::now();
    bool done = false;
    CURLcode result = CURLE_OK;
    while (!done) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE) {
          result = msg->data.result;
          done = true;
        }
      }
      // A finished transfer is checked before cancellation, so a request that has ended is not
      // reported as cancelled.
      if (done) break;
      if (cancel.cancelled()) {
        t.outcome.failure = ProviderFailure::Cancelled;
        break;
      }
      const auto now = Clock::now();
      // With firstByte at 30 s and not even a header byte by then, the request ends as
      // FirstByteTimeout.
      if (!t.headersSeen && !t.anyByte && now - start > limits.firstByte) {
        t.outcome.failure = ProviderFailure::FirstByteTimeout;
        break;
      }
      // Once bytes have come, silence is limited by stall after the body has started, or by
      // firstByte while only headers have arrived.
      if (t.anyByte && now - t.lastByte > (t.headersSeen ? limits.stall : limits.firstByte)) {
        t.outcome.failure = t.headersSeen ? ProviderFailure::Stalled : ProviderFailure::FirstByteTimeout;
        break;
      }
      // Waits until there is activity, the waker fires, or kPollMs passes.
      curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    cancel.setWaker(nullptr);

    // When the loop broke on cancellation or a timeout, the failure is already set and this is
    // skipped.
    if (done) {
      // The handler's stop shows up as a libcurl write error, so it is reported as Stopped and not
      // classified.
      if (t.stoppedByHandler) {
        t.outcome.failure = ProviderFailure::Stopped;
      } else if (result != CURLE_OK) {
        t.outcome.failure = classify(result, t);
        t.outcome.detail = curl_easy_strerror(result);
      } else if (!t.headersSeen) {
        // A reply with headers only: take its status from libcurl.
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        t.outcome.httpStatus = static_cast<int>(code);
        t.success = code >= 200 && code < 300;
      }
      // A transfer that went through but carried a non-2xx status becomes HttpStatus.
      if (t.outcome.failure == ProviderFailure::None && !t.success) t.outcome.failure = ProviderFailure::HttpStatus;
    }
    // Removing the handle closes the connection, which is how the provider learns we stopped.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    return t.outcome;
  }
};

}  // namespace

std::unique_ptr<ProviderClient> makeProviderClient() { return std::make_unique<CurlProviderClient>(); }

}  // namespace quillora
