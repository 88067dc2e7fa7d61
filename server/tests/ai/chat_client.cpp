/*
 * A libcurl test client for the chat endpoint. postChat posts the JSON request to the local port.
 * onHeader records the Content-Type, and onBody appends each chunk to the raw body. Only for an
 * event stream does onBody also feed the chunk to an SseParser, whose callback folds each event
 * into the ChatReply. Reading is the state the curl callbacks share with that parser callback, and
 * its hangUp flag makes onBody abort the transfer. startChat runs postChat on an async thread and
 * waits until a given number of events have arrived.
 */
#include "chat_client.h"

#include <curl/curl.h>

#include "ai/sse_parser.h"

namespace quillora::test {

using json = nlohmann::json;

namespace {

// Points at objects on postChat's stack, so it is valid only during curl_easy_perform; ended makes
// the parser callback ignore anything after "[DONE]" or an error event.
struct Reading {
  ChatReply* reply;
  const std::function<bool(const json&)>* onEvent;
  SseParser* parser;
  std::string body;
  bool hangUp = false;
  bool ended = false;
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto& r = *static_cast<Reading*>(user);
  r.body.append(data, size * n);
  // libcurl delivers headers before the body, so contentType is already set here; a JSON reply is
  // only buffered.
  if (r.reply->contentType.find("text/event-stream") != std::string::npos) r.parser->feed(std::string_view(data, size * n));
  // Returning fewer bytes than delivered makes libcurl abort the transfer, which closes the
  // connection the way a closed tab would.
  return r.hangUp ? 0 : size * n;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto& r = *static_cast<Reading*>(user);
  std::string line(data, size * n);
  // 13 is the length of "content-type:", matched case-insensitively; the line must be longer so
  // that a value follows.
  if (line.size() > 13 && strncasecmp(line.c_str(), "content-type:", 13) == 0) {
    r.reply->contentType = line.substr(13);
    auto b = r.reply->contentType.find_first_not_of(' ');
    // Trims leading spaces and trailing CR, LF and spaces, e.g. " text/event-stream\r\n" becomes
    // "text/event-stream".
    r.reply->contentType = r.reply->contentType.substr(b, r.reply->contentType.find_last_not_of("\r\n ") - b + 1);
  }
  return size * n;
}

}  // namespace

ChatReply postChat(int port, const json& request, const std::function<bool(const json&)>& onEvent,
                   const std::string& language, std::chrono::milliseconds hangUpAfter) {
  ChatReply reply;
  // The parser's callback needs r and r needs the parser, so the pointer is filled in after the
  // parser is built.
  Reading r{&reply, &onEvent, nullptr, {}};
  SseParser parser([&](std::string_view data) {
    if (r.ended) return;
    if (data == "[DONE]") {
      reply.done = true;
      r.ended = true;
      return;
    }
    json ev = json::parse(data, nullptr, false);
    if (ev.is_discarded()) return;
    reply.events.push_back(ev);
    // An event with clearContent drops the content gathered so far before its own content is
    // added.
    if (ev.value("clearContent", false)) reply.content.clear();
    if (ev.contains("thinking")) reply.thinking += ev["thinking"].get<std::string>();
    if (ev.contains("content")) reply.content += ev["content"].get<std::string>();
    if (ev.contains("error")) {
      reply.error = ev["error"].get<std::string>();
      r.ended = true;
    }
    // The hang-up takes effect when onBody returns for the current chunk.
    if (onEvent && !onEvent(ev)) r.hangUp = true;
  });
  r.parser = &parser;

  CURL* easy = curl_easy_init();
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/ai.chat";
  std::string body = request.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  std::string lang = "X-Language: " + language;
  if (!language.empty()) headers = curl_slist_append(headers, lang.c_str());
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
  // Keeps libcurl from using signals for timeouts, as needed when several threads run transfers.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
  // hangUpAfter doubles as the whole-transfer timeout; with 0 a 30 s limit applies instead.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, hangUpAfter.count() > 0 ? static_cast<long>(hangUpAfter.count()) : 30000L);
  curl_easy_perform(easy);
  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  // Stays 0 when no HTTP response arrived, e.g. when the connection failed.
  reply.status = static_cast<int>(code);
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  // Counts ": keep-alive" SSE comment lines in the raw body.
  for (auto at = r.body.find(": keep-alive"); at != std::string::npos; at = r.body.find(": keep-alive", at + 1)) ++reply.keepAlives;
  // Parsed without exceptions; a malformed body yields a discarded value, which is not an object.
  if (reply.contentType.find("application/json") != std::string::npos) reply.envelope = json::parse(r.body, nullptr, false);
  return reply;
}

BackgroundChat startChat(int port, const json& request, int contentEvents, std::chrono::milliseconds wait) {
  auto firstEvent = std::make_shared<std::promise<void>>();
  auto seen = std::make_shared<int>(0);
  BackgroundChat chat;
  // Captures by value, with shared pointers for the counter and promise, so the thread's state
  // outlives startChat's return.
  chat.reply = std::async(std::launch::async, [=] {
    return postChat(port, request, [=](const json& ev) {
      // With contentEvents 2, the second event carrying "content" sets the promise; with 1 or less
      // any first event does. The first check keeps set_value from being called twice, which would
      // throw.
      if (*seen < contentEvents && (ev.contains("content") || contentEvents <= 1) && ++*seen == contentEvents)
        firstEvent->set_value();
      return true;
    });
  });
  // If the wait runs out, started is false but the chat keeps running in chat.reply.
  chat.started = firstEvent->get_future().wait_for(wait) == std::future_status::ready;
  return chat;
}

}  // namespace quillora::test
