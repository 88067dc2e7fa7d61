/*
 * Registers the review assistant's context-size, cancel and streamed chat actions over one shared
 * table of running chats. A chat request is checked and turned into a system prompt inside one
 * database read, then packed into a ChatJob owned by a ChatLease. The stream callback runs the job
 * and then releases the lease, which takes the chat out of the table and marks it finished;
 * ai.cancel waits for that mark. The function returned at the end cancels whatever chats are still
 * in the table.
 */
#include "actions/ai_chat.h"

#include "actions/action_error.h"
#include "actions/ai_models.h"
#include "actions/novel_review.h"
#include "actions/provider_settings.h"
#include "actions/registry.h"
#include "ai/chat_limits.h"
#include "ai/chat_prompt.h"
#include "ai/chat_stream.h"
#include "ai/chapter_pass_prompt.h"
#include "ai/conversation_store.h"
#include "ai/novel_material.h"
#include "ai/provider_address.h"
#include "ai/review_context.h"
#include "ai/running_chats.h"
#include "http/service_server.h"
#include "platform/settings_store.h"
#include "store/db.h"
#include "text/utf8.h"

#include <iostream>
#include <limits>

namespace quillora {

namespace {

// Upper bound that ai.cancel passes to waitFinished for each chat it stopped.
constexpr std::chrono::milliseconds kCancelWait{2000};

// Formatted as one server-sent event: a "data: " line holding the JSON {"error": message} in the
// caller's language, ended by a blank line.
std::string internalFailureEvent(Lang lang) {
  Text t{"AI 回答中途出错，已收到的内容已保存，请重试", "The AI answer failed part way; what arrived is saved. Please try again"};
  return "data: " + json{{"error", t.in(lang)}}.dump() + "\n\n";
}

// An absent reviewType becomes "casual"; any value outside the six listed names is refused as
// BAD_PARAM before it can reach prompt building.
std::string reviewTypeParam(const Params& p) {
  std::string t = p.optStr("reviewType").value_or("casual");
  if (t != "fulltext" && t != "attachment" && t != "chapter" && t != "paragraph" && t != "casual" && t != "novel")
    throw errors::invalidParam("reviewType", {"应为 fulltext、attachment、chapter、paragraph、casual 或 novel",
                                              "must be fulltext, attachment, chapter, paragraph, casual or novel"});
  return t;
}

// Each entry must be an object whose role is "user" or "assistant" and whose content is a string;
// other keys are kept, and an empty array passes and is returned as it is.
json messagesParam(const Params& p) {
  if (!p.has("messages")) throw errors::missingParam("messages");
  const json& list = p.raw().at("messages");
  if (!list.is_array()) throw errors::wrongType("messages", "消息数组", "a list of messages");
  for (const auto& m : list) {
    bool ok = m.is_object() && m.contains("role") && m.contains("content") && m["content"].is_string() &&
              (m["role"] == "user" || m["role"] == "assistant");
    if (!ok)
      throw errors::invalidParam("messages", {"每条消息须有 role（user 或 assistant）和文本 content",
                                              "each message needs a role (user or assistant) and a text content"});
  }
  return list;
}

// Holds a chat's place in the table for as long as its reply exists, whether or not the
// stream ever ran (the client may be gone before the headers are written).
struct ChatLease {
  std::shared_ptr<RunningChats> chats;
  std::shared_ptr<RunningChat> chat;
  ChatJob job;
  void release() {
    // chat is still empty when the request failed after the lease was made but before
    // chats->start, so there is nothing to remove or mark.
    if (!chat) return;
    chats->remove(chat);
    chat->markFinished();
  }
  // Runs when the last shared pointer to the lease goes away, which covers a stream callback that
  // is destroyed without ever running.
  ~ChatLease() { release(); }
};

}  // namespace

std::function<void()> registerAiActions(ActionRegistry& actions, ServiceServer& server) {
  auto chats = std::make_shared<RunningChats>();
  std::shared_ptr<ProviderClient> client = makeProviderClient();
  const std::chrono::milliseconds heartbeat = heartbeatFromEnv();
  registerAiModelsAction(actions, client);
  registerNovelReviewActions(actions, client);

  // What a full-text review of the article would send: the page shows it beside the budget.
  actions.add("ai.contextSize", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    const auto budget = static_cast<std::size_t>(ctx.settings.get().contextBudget);
    return ctx.db.read([&](Connection& c) {
      ConversationRow conv;
      conv.docId = docId;
      ReviewMaterial material = loadReviewMaterial(c, conv, "fulltext", ctx.lang);
      // A budget of max()/4 is never reached, so whole is the uncut length. Both lengths are
      // counted in UTF-16 code units, and cut is true only when the uncut context exceeds the
      // budget.
      const std::size_t whole = utf8::utf16Length(composeReviewContext(material, std::numeric_limits<std::size_t>::max() / 4));
      const std::size_t sent = utf8::utf16Length(composeReviewContext(material, budget));
      return json{{"chars", sent}, {"fullChars", whole}, {"budget", budget}, {"cut", whole > budget}};
    });
  });

  // Stops the chat and waits (briefly) until what it received is stored, so a turn list asked
  // for right after the cancel already holds the partial answer.
  actions.add("ai.cancel", [chats](ActionContext&, const Params& p) {
    std::string docId = p.id("docId");
    std::string convId = p.id("convId");
    std::string turnId = p.optStr("turnId").value_or("");
    auto stopped = chats->cancel(docId, convId, turnId);
    // The waits run one after another, so three stopped chats can hold the reply for up to 3 × 2
    // s.
    for (const auto& chat : stopped) chat->waitFinished(kCancelWait);
    return json{{"cancelled", !stopped.empty()}};
  });

  server.addRawAction("ai.chat", [chats, client, heartbeat](const HttpRequest&, HttpResponse& res, ActionContext& ctx,
                                                         const json& body) {
    Params p(body);
    std::string docId = p.id("docId"), convId = p.id("convId"), turnId = p.id("turnId");
    std::optional<std::string> answerId = p.optStr("answerId");
    json messages = messagesParam(p);
    std::string reviewType = reviewTypeParam(p);
    // reviewFocus is passed on as raw JSON without checks, and is null when absent.
    json focus = body.contains("reviewFocus") ? body["reviewFocus"] : json();

    ProviderSettings provider;
    // Every check and the prompt itself come from one read. A missing conversation, turn or answer
    // therefore refuses the request before any stream or chat-table entry exists.
    std::string system = ctx.db.read([&](Connection& c) {
      ConversationRow conv = requireConversation(c, docId, convId);
      requireTurn(c, docId, turnId, convId);
      if (answerId && !answerId->empty() && !answerBelongs(c, turnId, *answerId)) throw errors::notFound(errors::kAnswer);
      provider = providerSettings(ctx.settings);
      // A negative context budget in the settings is clamped to 0 before the cast to size_t, so it
      // cannot wrap to a huge value.
      const auto budget = static_cast<std::size_t>(std::max<long long>(provider.settings.contextBudget, 0));
      // The whole-novel review's last step: what the chapter passes kept stands in for the text.
      if (reviewType == "novel") return novelReviewPrompt(provider.settings.style, novelMaterial(c, docId, budget, ctx.lang), focus, ctx.lang);
      ReviewMaterial material = loadReviewMaterial(c, conv, reviewType, ctx.lang);
      return systemPrompt(provider.settings.style, reviewType, composeReviewContext(material, budget), focus);
    });

    auto lease = std::make_shared<ChatLease>();
    lease->chats = chats;
    ChatJob& job = lease->job;
    job.db = &ctx.db;
    job.client = client.get();
    job.request.url = chatCompletionsUrl(provider.settings.apiBaseUrl);
    job.request.apiKey = provider.settings.apiKey;
    job.request.body = json{{"model", provider.settings.model},
                            {"messages", chatMessages(system, messages)},
                            {"stream", true}}
                           .dump();
    job.limits = chatLimits(provider.settings.firstByteSeconds, provider.settings.silenceSeconds);
    job.providerAddress = provider.address.label();
    job.turnId = turnId;
    job.showThinking = provider.settings.showThinking;
    job.lang = ctx.lang;
    job.heartbeat = heartbeat;
    // The chat enters the table only after the job is fully built; from here on, the lease's
    // release is what takes it out again.
    lease->chat = chats->start(docId, convId, turnId);

    // Both headers keep the event stream from being held back by a cache or a buffering proxy.
    res.headers.set("Cache-Control", "no-cache");
    res.headers.set("X-Accel-Buffering", "no");
    // The callback holds the lease by shared pointer, so the chat stays in the table until the
    // callback has run or been destroyed.
    res.setStream("text/event-stream; charset=utf-8", [lease, client, lang = ctx.lang](ChunkWriter& out) {
      EventSink events{[&out](std::string_view s) { return out.write(s); }};
      try {
        // runChat is given the chat's own cancel member, which is how a cancel from the table
        // reaches the running stream.
        runChat(lease->job, lease->chat->cancel, events);
      } catch (const std::exception& e) {
        // The reply has begun, so the failure can only be told as the stream's last event.
        std::cerr << "[quillora-server] ai.chat turn " << lease->job.turnId << ": " << e.what() << "\n";
        events.write(internalFailureEvent(lang));
      }
      // Called once runChat has returned, so a waiting ai.cancel wakes only after the answer is
      // stored.
      lease->release();
      return true;
    });
  });

  // The shutdown hook captures the same table the actions use.
  return [chats] { chats->cancelAll(); };
}

}  // namespace quillora
