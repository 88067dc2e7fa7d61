// The front door itself: arbitrary bytes as one connection's input, sent in pieces. Whatever
// arrives, the service does not crash, runs only the requests before the first refusal (each
// answered in order, nothing answered after the refusal), hands no handler a head or body
// past the limits, and ends the connection once the client has finished sending.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "fuzz_check.h"
#include "http/http_listener.h"
#include "http/worker_pool.h"

namespace {

using namespace quillora;

constexpr std::size_t kHeadCap = 2048;
constexpr std::size_t kBodyCap = 4096;

// Paths starting /refuse are refused on their head; /w… are answered from a worker, /s… are
// streamed from one; the rest are answered on the spot.
class Recorder : public HttpHandler {
 public:
  std::atomic<int> runs{0};
  std::atomic<std::size_t> largestBody{0}, largestHead{0};
  WorkerPool pool{2};

  std::optional<HttpResponse> admit(const HttpRequest& head) override {
    if (head.path.rfind("/refuse", 0) == 0) {
      HttpResponse res;
      res.status = 403;
      res.setContent("refused", "text/plain");
      return res;
    }
    return std::nullopt;
  }

  void handle(std::shared_ptr<HttpExchange> exchange) override {
    const HttpRequest& req = exchange->request();
    ++runs;
    std::size_t head = req.method.size() + req.target.size();
    for (const auto& [name, value] : req.headers.fields()) head += name.size() + value.size();
    if (head > largestHead) largestHead = head;
    if (req.body.size() > largestBody) largestBody = req.body.size();
    if (req.path.rfind("/w", 0) == 0) {
      pool.run([exchange] {
        HttpResponse res;
        res.setContent("ran", "text/plain");
        exchange->respond(std::move(res));
      });
    } else if (req.path.rfind("/s", 0) == 0) {
      pool.run([exchange] {
        HttpResponse res;
        res.setStream("text/plain", [](ChunkWriter& out) { return out.write("one ") && out.write("two"); });
        exchange->respond(std::move(res));
      });
    } else {
      HttpResponse res;
      res.setContent("ran", "text/plain");
      exchange->respond(std::move(res));
    }
  }

  HttpResponse refusal(FrontDoorRefusal why, const HttpRequest*) override {
    HttpResponse res;
    res.status = statusOf(why);
    res.setContent("refused", "text/plain");
    return res;
  }
};

struct FrontDoor {
  Recorder recorder;
  std::unique_ptr<HttpListener> listener;
  std::thread thread;
  int port = 0;

  FrontDoor() {
    ConnectionLimits limits;
    limits.maxHeadBytes = kHeadCap;
    limits.maxBodyBytes = kBodyCap;
    limits.requestTimeout = std::chrono::milliseconds(3000);
    listener = std::make_unique<HttpListener>(limits, recorder);
    port = listener->bind("127.0.0.1", 0);
    FUZZ_CHECK(port > 0, "the listener binds");
    thread = std::thread([this] { listener->run(); });
  }
  ~FrontDoor() {
    listener->stop();
    thread.join();
  }
};

FrontDoor& frontDoor() {
  static FrontDoor f;
  return f;
}

int connectTo(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int fd = -1;
  // A machine busy with other loopback traffic can be short of local ports for a moment, and
  // libFuzzer's timer signal can cut a connect short: neither is the service's doing, so the
  // client waits (up to 5 s in all) and tries again.
  for (int attempt = 0;; ++attempt) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
    const int error = errno;
    ::close(fd);
    if ((error != EADDRNOTAVAIL && error != EAGAIN && error != EINTR) || attempt == 100) {
      std::fprintf(stderr, "connect: %s\n", std::strerror(error));
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Status codes of the replies in order, interim 100s left out. No body the recorder sends
// holds the status line's text, so every occurrence starts a reply.
std::vector<int> statuses(const std::string& wire) {
  std::vector<int> out;
  for (std::size_t at = wire.find("HTTP/1.1 "); at != std::string::npos; at = wire.find("HTTP/1.1 ", at + 1)) {
    if (at + 12 > wire.size()) break;
    int status = std::atoi(wire.substr(at + 9, 3).c_str());
    if (status != 100) out.push_back(status);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size < 1) return 0;
  FrontDoor& door = frontDoor();
  door.recorder.runs = 0;
  int fd = connectTo(door.port);
  FUZZ_CHECK(fd >= 0, "the service accepts a connection");

  // The first byte picks where the input is cut into pieces.
  const unsigned step = 1 + data[0] % 97;
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  for (std::size_t at = 0; at < input.size();) {
    std::size_t piece = std::min<std::size_t>(input.size() - at, step + (at * 7) % 13);
    const ssize_t sent = ::send(fd, input.data() + at, piece, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) break;  // refused and closed meanwhile
    at += static_cast<std::size_t>(sent);
  }
  ::shutdown(fd, SHUT_WR);

  std::string wire;
  bool closed = false;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // Bounded by the head limit (3 s here) and the linger after a refusal (1 s), with room
    // for a machine under load.
    // libFuzzer's own timer signal may cut a wait or a read short: that is no answer yet.
    const int ready = ::poll(&p, 1, 10000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[8192];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closed = true;
      break;
    }
    wire.append(buf, static_cast<std::size_t>(n));
  }
  // Ended with a reset, so that no socket lingers in TIME_WAIT: at thousands of connections
  // a second the machine's ephemeral ports would run out and connects would stall.
  linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
  if (!closed) {
    // Tell a stuck connection from a stuck service before stopping.
    int probe = connectTo(door.port);
    const std::string get = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(probe, get.data(), get.size(), MSG_NOSIGNAL);
    pollfd p{probe, POLLIN, 0};
    std::fprintf(stderr, "a new connection is %s\n", ::poll(&p, 1, 2000) > 0 ? "still answered" : "not answered either");
    ::close(probe);
  }
  FUZZ_CHECK(closed, "the connection ends once the client has finished");

  std::vector<int> replies = statuses(wire);
  std::size_t served = 0;
  bool refused = false;
  for (int status : replies) {
    FUZZ_CHECK(!refused, "nothing is answered after a refusal");
    if (status >= 400) refused = true;
    else ++served;
  }
  FUZZ_CHECK(static_cast<std::size_t>(door.recorder.runs.load()) == served, "exactly the answered requests ran");
  FUZZ_CHECK(door.recorder.largestBody <= kBodyCap, "no body past the cap reaches a handler");
  FUZZ_CHECK(door.recorder.largestHead <= kHeadCap, "no head past the cap reaches a handler");
  return 0;
}
