// quillora-fake-provider: an OpenAI-compatible AI provider of our own for tests. It never
// calls anything; it plays a script picked by the request's model name.
//
//   quillora-fake-provider [port]    (default 0: any free port; the port is printed on stdout;
//                                     SIGINT or SIGTERM stops it)
//
// Point the service at it with apiBaseUrl http://127.0.0.1:<port>/v1 (no key needed: the
// address is local) and one of these models:
//
//   fake-plain            "Hello, " "你好，世界。" "The end." then [DONE]; one event is split
//                         inside a UTF-8 character across two writes
//   fake-reasoning        thinking in delta.reasoning_content, then content
//   fake-reasoning-field  thinking in delta.reasoning, then content
//   fake-think-tags       <think>…</think> inside content, the tags cut across chunks
//   fake-crlf             CRLF line ends, a byte-order mark, comments/keep-alives, event/id/retry
//                         fields, a non-JSON data line, a data field over two lines
//   fake-json             a whole (non-streamed) completion as application/json
//   fake-no-done          one piece of content, then the body ends without [DONE]
//   fake-error-event      some content, then {"error": {"message": …}} inside the stream
//   fake-error-401        HTTP 401 whose message echoes the key (the service must not show it)
//   fake-error-403 / -404 / -429 / -500   HTTP status with an OpenAI-style JSON error body
//   fake-error-503-html   HTTP 503 with an HTML page
//   fake-garbage          HTTP 200 with an HTML page instead of an event stream
//   fake-slow-start       sends nothing (not even headers) for 60 s
//   fake-stall            one piece of content, then silence for 60 s
//   fake-drop             some content, then the connection is cut mid-stream
//   fake-slow             1000 pieces "tick N ", one every 20 ms (for stop/cancel)
//   fake-bench-<n>-<us>   n pieces whose content is the send time (steady clock, ns) and ";",
//                         one every <us> microseconds (latency benchmark)
//   fake-content-parts    delta.content as a list of parts (one not text)
//   fake-odd-part         a part whose "type" is a number (a malformed event), then text
//   fake-finish-stop      content, then finish_reason "stop"
//   fake-finish-length    content, then finish_reason "length" (cut for length)
//   fake-finish-filter    content, then finish_reason "content_filter"
//   fake-empty            no text at all, only finish_reason "stop" and [DONE]
//   fake-empty-message    no text, a chunk with a top-level "message", then [DONE]
//   fake-think-close-only bare thinking ended by "</think>" (no opening tag), then the answer
//   fake-think-close-only-no-answer   bare thinking ended by "</think>", then nothing more
//   fake-long-think       reasoning_content every 50 ms for 30 s, then "Finally."
//   fake-novel            the whole-novel review: chapter passes answered from the chapter's text,
//                         the final pass from the story memory it was sent (novel_script.h)
//   fake-novel-slow       the same, each reply after a minute (for stopping a run)
//   any other model       HTTP 404 "model does not exist"
//
// The service's own limits can be shortened for such tests with QUILLORA_AI_FIRST_BYTE_TIMEOUT_MS and
// QUILLORA_AI_STALL_TIMEOUT_MS (milliseconds; defaults 90000 each).
//
// GET /v1/models lists some of these models (one twice); a key starting "sk-wrong" gets HTTP 401
// echoing the key; GET /moved/v1/models redirects there.
//
// Control: GET /fake/stats -> {requests, active, abandoned}; GET /fake/last-request ->
// {body, authorization} of the last chat request; GET /fake/requests -> the bodies of the chat
// requests since POST /fake/reset (the latest 500).

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "fake_provider.h"

int main(int argc, char** argv) {
  // Block the stop signals before any thread starts, then wait for one here.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  quillora::fake::FakeProvider provider;
  int port = provider.start(argc > 1 ? std::atoi(argv[1]) : 0);
  if (port < 0) {
    std::fprintf(stderr, "[fake-provider] cannot listen on the port\n");
    return 1;
  }
  std::printf("%d\n", port);
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stopSignals, &sig);
  provider.stop();
  return 0;
}
