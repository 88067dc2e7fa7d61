// The provider client of the Windows build: one streamed POST over WinHTTP, which brings the
// system's proxy settings and certificate store with it.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <optional>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ai/provider_client.h"
#include "platform/win/wide_text.h"

namespace quillora {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxErrorBody = 16 * 1024;

struct Handle {
  HINTERNET h = nullptr;
  Handle() = default;
  explicit Handle(HINTERNET value) : h(value) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
};

int clampMs(std::chrono::milliseconds ms) {
  return ms.count() > INT_MAX ? INT_MAX : static_cast<int>(ms.count());
}

// Where in the exchange a WinHTTP call failed: the same code means different things there.
enum class Phase { Connect, FirstByte, Body };

ProviderFailure classify(DWORD code, Phase phase) {
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT: return ProviderFailure::ConnectRefused;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return ProviderFailure::ResolveFailed;
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:  // some WinHTTP versions pass the socket's own code on
      return phase == Phase::Connect     ? ProviderFailure::ConnectTimeout
             : phase == Phase::FirstByte ? ProviderFailure::FirstByteTimeout
                                         : ProviderFailure::Stalled;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: return ProviderFailure::Tls;
    case WSAECONNREFUSED: return ProviderFailure::ConnectRefused;
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return phase == Phase::Connect ? ProviderFailure::ConnectRefused : ProviderFailure::Dropped;
    default: return ProviderFailure::Other;
  }
}

std::wstring queryHeader(HINTERNET request, DWORD which) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return {};
  value.resize(size / sizeof(wchar_t));
  return value;
}

// Ends an exchange whose provider stays silent too long. WinHTTP's own receive timeout is
// not honoured everywhere while it waits for the reply to begin, so the limits are kept
// here as well; the watch closes the request handle, which ends the waiting call.
class SilenceWatch {
 public:
  SilenceWatch(const ProviderLimits& limits, std::function<void()> close) : limits_(limits), close_(std::move(close)) {
    thread_ = std::thread([this] { run(); });
  }
  ~SilenceWatch() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      finished_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void heard(bool replyBegun) {
    std::lock_guard<std::mutex> lock(mu_);
    last_ = Clock::now();
    begun_ = begun_ || replyBegun;
  }
  // What the watch ended the exchange for, if it did.
  ProviderFailure fired() const {
    std::lock_guard<std::mutex> lock(mu_);
    return fired_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!finished_) {
      const auto deadline = begun_ ? last_ + limits_.stall : start_ + limits_.firstByte;
      if (Clock::now() >= deadline) {
        fired_ = begun_ ? ProviderFailure::Stalled : ProviderFailure::FirstByteTimeout;
        close_();
        return;
      }
      cv_.wait_until(lock, deadline);
    }
  }

  const ProviderLimits limits_;
  const std::function<void()> close_;
  const Clock::time_point start_ = Clock::now();
  mutable std::mutex mu_;
  std::condition_variable cv_;
  Clock::time_point last_ = start_;
  bool begun_ = false;
  bool finished_ = false;
  ProviderFailure fired_ = ProviderFailure::None;
  std::thread thread_;
};

class WinHttpProviderClient : public ProviderClient {
 public:
  WinHttpProviderClient() {
    // The system's proxy configuration (Windows 8.1 and later), else the WinHTTP default.
    session_ = WinHttpOpen(L"Quillora", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session_)
      session_ = WinHttpOpen(L"Quillora", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0);
    openError_ = session_ ? 0 : GetLastError();
  }
  ~WinHttpProviderClient() override {
    if (session_) WinHttpCloseHandle(session_);
  }

  ProviderOutcome post(const ProviderRequest& req, const ProviderLimits& limits, const OnProviderData& onData,
                       Cancellation& cancel) override {
    ProviderOutcome out;
    const SilenceWatch* watch = nullptr;
    auto fail = [&](ProviderFailure f, DWORD code) {
      const ProviderFailure silence = watch ? watch->fired() : ProviderFailure::None;
      out.failure = cancel.cancelled() ? ProviderFailure::Cancelled : silence != ProviderFailure::None ? silence : f;
      out.detail = "WinHTTP " + win::errorText(code);
      return out;
    };
    if (!session_) return fail(ProviderFailure::Other, openError_);

    const std::wstring url = win::widen(req.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
      out.failure = ProviderFailure::Other;
      out.detail = "not an http(s) address";
      return out;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    const int connectMs = clampMs(limits.connect);
    Handle connection(WinHttpConnect(session_, host.c_str(), parts.nPort, 0));
    if (!connection.h) return fail(ProviderFailure::Other, GetLastError());
    const bool isGet = req.method == "GET";
    Handle request(WinHttpOpenRequest(connection.h, isGet ? L"GET" : L"POST", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!request.h) return fail(ProviderFailure::Other, GetLastError());

    // Until the reply begins, a silence longer than firstByte ends the wait.
    WinHttpSetTimeouts(request.h, connectMs, connectMs, connectMs, clampMs(limits.firstByte));
    // Never follow a redirect: the Authorization header must reach only the configured address.
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request.h, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);

    // A stop or a too long silence closes the request handle, which ends whichever
    // WinHTTP call is waiting.
    std::atomic<bool> closedEarly{false};
    auto closeEarly = [&] {
      if (!closedEarly.exchange(true)) WinHttpCloseHandle(request.h);
    };
    std::optional<SilenceWatch> silence(std::in_place, limits, closeEarly);
    watch = &*silence;
    cancel.setWaker(closeEarly);
    // Every return from here on goes through finish: once the waker and the watch are gone
    // they cannot close the handle any more, and a handle they closed is not closed twice.
    auto finish = [&](ProviderOutcome result) {
      cancel.setWaker(nullptr);
      silence.reset();
      watch = nullptr;
      if (closedEarly) request.h = nullptr;
      return result;
    };
    if (cancel.cancelled()) {
      out.failure = ProviderFailure::Cancelled;
      return finish(out);
    }

    std::wstring headers = isGet ? L"Accept: application/json\r\n" : L"Content-Type: application/json\r\nAccept: text/event-stream\r\n";
    if (!req.apiKey.empty()) headers += L"Authorization: Bearer " + win::widen(req.apiKey) + L"\r\n";
    const DWORD bodySize = isGet ? 0 : static_cast<DWORD>(req.body.size());
    if (!WinHttpSendRequest(request.h, headers.c_str(), static_cast<DWORD>(headers.size()),
                            isGet ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(req.body.data()), bodySize, bodySize, 0))
    {
      const DWORD code = GetLastError();
      return finish(fail(classify(code, Phase::Connect), code));
    }
    if (!WinHttpReceiveResponse(request.h, nullptr)) {
      const DWORD code = GetLastError();
      // A send that timed out never reached the provider; anything later is its silence.
      return finish(fail(classify(code, Phase::FirstByte), code));
    }

    silence->heard(true);
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX);
    out.httpStatus = static_cast<int>(status);
    out.contentType = win::narrow(queryHeader(request.h, WINHTTP_QUERY_CONTENT_TYPE));
    const bool success = status >= 200 && status < 300;

    const DWORD stallMs = static_cast<DWORD>(clampMs(limits.stall));
    WinHttpSetOption(request.h, WINHTTP_OPTION_RECEIVE_TIMEOUT, const_cast<DWORD*>(&stallMs), sizeof stallMs);
    char buffer[16 * 1024];
    for (;;) {
      DWORD got = 0;
      if (!WinHttpReadData(request.h, buffer, sizeof buffer, &got)) {
        const DWORD code = GetLastError();
        return finish(fail(classify(code, Phase::Body), code));
      }
      if (got == 0) break;
      silence->heard(true);
      if (!success) {
        if (out.errorBody.size() < kMaxErrorBody)
          out.errorBody.append(buffer, std::min<std::size_t>(got, kMaxErrorBody - out.errorBody.size()));
        continue;
      }
      if (!onData(std::string_view(buffer, got))) {
        out.failure = ProviderFailure::Stopped;
        return finish(out);
      }
    }
    if (!success) out.failure = ProviderFailure::HttpStatus;
    return finish(out);
  }

 private:
  HINTERNET session_ = nullptr;
  DWORD openError_ = 0;
};

}  // namespace

std::unique_ptr<ProviderClient> makeProviderClient() { return std::make_unique<WinHttpProviderClient>(); }

}  // namespace quillora
