/*
 * Turns the body of an OpenAI-compatible streamed chat completion into deltas of thinking, answer
 * and retracted answer text, plus the facts the caller judges afterwards. The SseParser hands each
 * event's data to onEvent, which drops events that throw JSON type errors and passes the rest to
 * onChunk. onChunk notes "[DONE]", an error, a side message and the finish reason, and sends
 * reasoning fields and content through deliver. deliver splits <think> text out of the content
 * with the ThinkSplitter and keeps a net count of answer bytes. After "[DONE]" or an error,
 * further input is ignored. finish() reads a plain JSON body kept in head_ and flushes text the
 * splitter still holds.
 */
#include "ai/completion_stream.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <cctype>

namespace quillora {

using json = nlohmann::json;

namespace {

// Caps head_; a plain JSON reply longer than this is kept cut short and will not parse as a whole
// in finish().
constexpr std::size_t kMaxHead = 256 * 1024;

std::string textOf(const json& j, const char* key) {
  if (!j.is_object() || !j.contains(key)) return {};
  const json& v = j[key];
  return v.is_string() ? v.get<std::string>() : std::string();
}

// Takes the first non-empty of: a string "error"; the error object's "message", "msg" or "code"
// (strings only), else the dumped object; then top-level "message" or "detail".
// {"error":{"code":429}} gives "{\"code\":429}" because a numeric code is not text.
std::string messageOf(const json& j) {
  if (!j.is_object()) return {};
  if (j.contains("error")) {
    const json& e = j["error"];
    if (e.is_string()) return e.get<std::string>();
    if (e.is_object()) {
      std::string m = textOf(e, "message");
      if (m.empty()) m = textOf(e, "msg");
      if (m.empty()) m = textOf(e, "code");
      return m.empty() ? e.dump() : m;
    }
  }
  std::string m = textOf(j, "message");
  if (m.empty()) m = textOf(j, "detail");
  return m;
}

// delta.content as a text, or as parts [{"type":"text","text":…}, …] (other parts ignored).
std::string contentOf(const json& delta) {
  if (!delta.contains("content")) return {};
  const json& v = delta["content"];
  if (v.is_string()) return v.get<std::string>();
  std::string out;
  if (v.is_array())
    for (const json& part : v) {
      if (part.is_string()) out += part.get<std::string>();
      else if (part.is_object() && part.value("type", "text") == "text") out += textOf(part, "text");
    }
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace

// Matching ignores case, so "MAX_TOKENS" gives Length; any unlisted reason gives Unknown, as does
// an empty one.
CompletionStream::Finish finishFromText(std::string_view reason) {
  const std::string r = lower(reason);
  if (r.empty()) return CompletionStream::Finish::Unknown;
  if (r == "stop" || r == "end_turn" || r == "stop_sequence" || r == "eos" || r == "tool_calls") return CompletionStream::Finish::Stop;
  if (r == "length" || r == "max_tokens" || r == "max_output_tokens" || r == "model_length") return CompletionStream::Finish::Length;
  if (r == "content_filter" || r == "safety" || r == "sensitive" || r == "recitation" || r == "blocked" || r == "prohibited_content")
    return CompletionStream::Finish::Filtered;
  return CompletionStream::Finish::Unknown;
}

std::string providerErrorMessage(std::string_view body) {
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) return {};
  // Only the first element of a list is read.
  if (j.is_array() && !j.empty()) j = j[0];  // some gateways wrap the error in a list
  return messageOf(j);
}

CompletionStream::CompletionStream(OnDelta onDelta)
    : onDelta_(std::move(onDelta)), parser_([this](std::string_view d) { onEvent(d); }) {}

void CompletionStream::feed(std::string_view bytes) {
  if (done_ || error_) return;
  // The start of the body is kept only until some event makes sense, and at most kMaxHead bytes of
  // it; substr takes just what still fits.
  if (!recognised_ && head_.size() < kMaxHead) head_.append(bytes.substr(0, kMaxHead - head_.size()));
  parser_.feed(bytes);
}

void CompletionStream::deliver(std::string thinking, std::string content) {
  ThinkSplitter::Out split = think_.feed(content);
  thinking += split.thinking;
  // Content goes through the splitter even when empty; a delta is emitted only if something came
  // out of it or thinking arrived.
  if (thinking.empty() && split.content.empty() && split.retracted.empty()) return;
  if (!thinking.empty()) anyThinking_ = true;
  // The net answer size: retracted bytes come off, clamped at zero, and new content is added, so a
  // reply whose only text was taken back leaves anyContent() false.
  contentBytes_ -= std::min(split.retracted.size(), contentBytes_);
  contentBytes_ += split.content.size();
  onDelta_({std::move(thinking), std::move(split.content), std::move(split.retracted)});
}

void CompletionStream::onEvent(std::string_view data) {
  if (done_ || error_) return;
  try {
    onChunk(data);
  } catch (const json::exception&) {
    // A field of an unexpected type: the event is malformed and skipped like any other.
  }
}

void CompletionStream::onChunk(std::string_view data) {
  // Surrounding whitespace is trimmed; an all-whitespace event becomes empty, fails to parse and
  // is skipped.
  auto b = data.find_first_not_of(" \t\r\n");
  auto e = data.find_last_not_of(" \t\r\n");
  std::string_view trimmed = b == std::string_view::npos ? std::string_view() : data.substr(b, e - b + 1);
  if (trimmed == "[DONE]") {
    recognised_ = true;
    done_ = true;
    return;
  }
  json chunk = json::parse(trimmed, nullptr, false);
  if (chunk.is_discarded() || !chunk.is_object()) return;  // keep-alive text and the like
  recognised_ = true;
  // A null "error" field does not count as an error.
  if (chunk.contains("error") && !chunk["error"].is_null()) {
    std::string m = messageOf(chunk);
    error_ = m;
    return;
  }
  // A message beside ordinary data is kept as a note; a later one replaces an earlier one.
  if (std::string m = messageOf(chunk); !m.empty()) note_ = m;
  if (!chunk.contains("choices") || !chunk["choices"].is_array()) return;  // usage-only chunks
  for (const json& choice : chunk["choices"]) {
    // The finish reason is read before the delta, and the last non-empty one seen wins.
    if (std::string reason = textOf(choice, "finish_reason"); !reason.empty()) {
      finishText_ = reason;
      finish_ = finishFromText(reason);
    }
    const json* delta = nullptr;
    if (choice.contains("delta") && choice["delta"].is_object()) delta = &choice["delta"];
    else if (choice.contains("message") && choice["message"].is_object()) delta = &choice["message"];
    if (!delta) continue;
    std::string thinking = textOf(*delta, "reasoning_content");
    if (thinking.empty()) thinking = textOf(*delta, "reasoning");
    deliver(std::move(thinking), contentOf(*delta));
    break;  // we ask for one choice
  }
}

void CompletionStream::finish(std::string_view contentType) {
  // Only a body in which nothing was recognised, and whose content type mentions "json", is tried
  // as a non-streamed reply.
  if (!error_ && !recognised_ && contentType.find("json") != std::string_view::npos) {
    // A provider that ignored "stream": a whole completion, or an error, as plain JSON.
    json whole = json::parse(head_, nullptr, false);
    if (!whole.is_discarded() && whole.is_object()) {
      if (whole.contains("choices")) {
        std::string body = whole.dump();
        onEvent(body);
        // Such a body counts as ended only if onEvent recognised it.
        done_ = done_ || recognised_;
      } else if (std::string m = messageOf(whole); !m.empty()) {
        recognised_ = true;
        error_ = m;
      }
    }
  }
  ThinkSplitter::Out rest = think_.finish();
  // Text the splitter held back is passed on unless an error ended the stream; nothing can be
  // retracted at this point.
  if (!error_ && (!rest.thinking.empty() || !rest.content.empty())) {
    contentBytes_ += rest.content.size();
    onDelta_({rest.thinking, rest.content, {}});
  }
  // head_ is no longer needed once the body has ended.
  head_.clear();
}

}  // namespace quillora
