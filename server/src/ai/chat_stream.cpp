#include "ai/chat_stream.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>

#include "ai/answer_recorder.h"
#include "ai/chat_errors.h"
#include "ai/completion_stream.h"
#include "ai/stream_heartbeat.h"

namespace quillora {

namespace {

using json = nlohmann::json;
constexpr std::chrono::milliseconds kStoreInterval{200};

std::string event(const char* key, const std::string& value) {
  return "data: " + json{{key, value}}.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

const char* failureName(ProviderFailure f) {
  switch (f) {
    case ProviderFailure::HttpStatus: return "http status";
    case ProviderFailure::ConnectRefused: return "connection refused";
    case ProviderFailure::ResolveFailed: return "name not resolved";
    case ProviderFailure::ConnectTimeout: return "connect timeout";
    case ProviderFailure::Tls: return "tls";
    case ProviderFailure::FirstByteTimeout: return "no first byte";
    case ProviderFailure::Stalled: return "stalled";
    case ProviderFailure::Dropped: return "dropped";
    default: return "failed";
  }
}

}  // namespace

void runChat(const ChatJob& job, Cancellation& cancel, const EventSink& sink) {
  AnswerRecorder recorder(*job.db, job.turnId, kStoreInterval);
  SharedSink client(sink.write);
  bool clientGone = false;
  // Events parsed from one piece of the provider's reply leave in one write: under load that
  // saves a system call per event, and nothing waits longer than the piece it came in.
  std::string pending;
  auto send = [&](const std::string& text) { pending += text; };
  auto flush = [&] {
    if (!clientGone && !pending.empty() && !client.write(pending)) clientGone = true;
    pending.clear();
  };

  CompletionStream stream([&](const CompletionStream::Delta& d) {
    const std::string thinking = job.showThinking ? d.thinking : std::string();
    if (!d.retracted.empty()) {
      send("data: {\"clearContent\":true}\n\n");
      recorder.retractContent(d.retracted.size());
    }
    if (thinking.empty() && d.content.empty()) return;
    // The client first: storing happens on the recorder's thread.
    if (!thinking.empty()) send(event("thinking", thinking));
    if (!d.content.empty()) send(event("content", d.content));
    recorder.append(thinking, d.content);
  });

  // Runs inside the provider client's callback, which an exception must never cross.
  std::optional<std::string> internalFailure;
  auto onData = [&](std::string_view bytes) {
    try {
      stream.feed(bytes);
      flush();
    } catch (const std::exception& e) {
      internalFailure = e.what();
      return false;
    }
    return !clientGone && !stream.done() && !stream.error();
  };

  ProviderOutcome outcome;
  {
    StreamHeartbeat heartbeat(client, job.heartbeat, [&cancel] { cancel.cancel(); });
    outcome = job.client->post(job.request, job.limits, onData, cancel);
  }
  clientGone = clientGone || client.gone();
  const bool readWhole = outcome.failure == ProviderFailure::None ||
                         (outcome.failure == ProviderFailure::Stopped && (stream.done() || stream.error()));
  if (readWhole) stream.finish(outcome.contentType);
  flush();

  std::string errorText;
  auto text = [&](const Text& t) { return t.in(job.lang); };
  const std::string& key = job.request.apiKey;
  if (outcome.failure == ProviderFailure::Cancelled || (outcome.failure == ProviderFailure::Stopped && clientGone)) {
    // Stopped by the writer: what arrived is kept and the stream just ends.
  } else if (internalFailure) {
    errorText = text({"处理 AI 回答时出错，已收到的内容已保存，请重试",
                      "Reading the AI answer failed; what arrived is saved. Please try again"});
  } else if (stream.error()) {
    errorText = text(streamErrorText(scrubProviderText(*stream.error(), key)));
  } else if (readWhole) {
    if (!stream.recognised()) errorText = text(notAnEventStreamText(job.providerAddress));
    else if (stream.finishReason() == CompletionStream::Finish::Length ||
             stream.finishReason() == CompletionStream::Finish::Filtered)
      errorText = text(cutShortText(stream.finishReason() == CompletionStream::Finish::Length, stream.finishReasonText(),
                                    stream.anyContent()));
    else if (!stream.anyContent())
      errorText = text(emptyAnswerText(stream.anyThinking(), scrubProviderText(stream.note(), key)));
  } else {
    std::string providerMessage =
        outcome.failure == ProviderFailure::HttpStatus ? scrubProviderText(providerErrorMessage(outcome.errorBody), key) : "";
    errorText = text(describeProviderFailure(outcome, providerMessage, job.providerAddress, job.limits));
  }
  if (!errorText.empty()) {
    std::cerr << "[quillora-server] ai.chat turn " << job.turnId << " via " << job.providerAddress << ": "
              << (internalFailure ? "internal error: " + *internalFailure
                  : stream.error() ? "error event"
                  : !readWhole ? failureName(outcome.failure)
                  : !stream.recognised() ? "not an event stream"
                  : stream.anyContent() ? "cut short (finish_reason " + stream.finishReasonText() + ")"
                                        : std::string("no answer text"));
    if (outcome.httpStatus) std::cerr << " (HTTP " << outcome.httpStatus << ")";
    if (!outcome.detail.empty()) std::cerr << ": " << outcome.detail;
    std::cerr << "\n";
  }

  // Stored before the client hears the end, since it reloads the turn right then.
  recorder.finish();
  if (int failed = recorder.failedWrites())
    std::cerr << "[quillora-server] ai.chat turn " << job.turnId << ": " << failed << " write(s) of the answer failed\n";
  // The client reloads the stored turn at the end: an answer that is not stored must not end
  // as a success, or the text it showed would vanish without a word.
  if (recorder.lastWriteFailed()) {
    const std::string notStored = text(answerNotStoredText());
    errorText = errorText.empty() ? notStored : errorText + " " + notStored;
  }
  if (!errorText.empty()) send(event("error", errorText));
  else send("data: [DONE]\n\n");
  flush();
}

}  // namespace quillora
