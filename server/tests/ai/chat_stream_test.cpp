#include <chrono>
#include <future>
#include <thread>

#include "chat_fixture.h"

namespace quillora::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

struct Scenario {
  const char* model;
  const char* thinking;  // what the client receives (and the service stores)
  const char* content;
  const char* errorHas;  // "" when the stream must end with [DONE]
};

// Every script of the fake provider, through the real endpoint: the events the client gets,
// and the answer stored afterwards (none when nothing arrived).
TEST_F(ChatFixture, ProviderScriptsReachTheClientAndAreStored) {
  const Scenario cases[] = {
      {"fake-plain", "", "Hello, 你好，世界。The end.", ""},
      {"fake-reasoning", "First, weigh the opening.", "The opening works.", ""},
      {"fake-reasoning-field", "Thinking via reasoning.", "Answer.", ""},
      {"fake-think-tags", "Pondering more", "Answer <b>here</b>.", ""},
      {"fake-crlf", "", "CRLF two lines end", ""},
      {"fake-json", "", "Whole reply at once.", ""},
      {"fake-no-done", "", "No end marker", ""},
      {"fake-error-event", "", "Partial ", "Model overloaded, try later"},
      {"fake-error-403", "", "", "API Key"},
      {"fake-error-404", "", "", "does not exist"},
      {"fake-error-429", "", "", "HTTP 429"},
      {"fake-error-500", "", "", "HTTP 500"},
      {"fake-error-503-html", "", "", "HTTP 503"},
      {"fake-garbage", "", "", "无法识别"},
      {"fake-drop", "", "Half an ans", "断开"},
      {"fake-stall", "", "Before the stall", "中断"},
      {"fake-slow-start", "", "", "没有响应"},
      {"no-such-model", "", "", "HTTP 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    configure({{"model", c.model}});
    std::string turnId = newTurn();
    ChatReply reply = postChat(svc->port(), request(turnId));
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.contentType.find("text/event-stream"), std::string::npos);
    EXPECT_EQ(reply.thinking, c.thinking);
    EXPECT_EQ(reply.content, c.content);
    if (*c.errorHas) {
      EXPECT_NE(reply.error.find(c.errorHas), std::string::npos) << reply.error;
      EXPECT_FALSE(reply.done);
    } else {
      EXPECT_EQ(reply.error, "");
      EXPECT_TRUE(reply.done);
    }
    json turn = storedTurn(turnId);
    if (*c.content || *c.thinking) {
      ASSERT_EQ(turn["answers"].size(), 1u);
      EXPECT_EQ(turn["answers"][0]["content"], c.content);
      EXPECT_EQ(turn["answers"][0]["thinking"], c.thinking);
      EXPECT_EQ(turn["currentAnswerIndex"], 0);
    } else {
      EXPECT_TRUE(turn["answers"].empty()) << turn.dump();
    }
  }
}

// Shapes real gateways and local servers send: each ends in an answer, or in an error that
// says what happened while what arrived is kept.
TEST_F(ChatFixture, EveryStreamShapeEndsInAnAnswerOrAClearError) {
  struct Shape {
    const char* model;
    bool showThinking;
    const char* thinking;  // what the client ends up with, and what is stored
    const char* content;
    const char* errorHas;  // "" when the stream must end with [DONE]
    const char* errorHasEn;
  };
  const Shape cases[] = {
      {"fake-content-parts", true, "", "Part one, part two.", "", ""},
      {"fake-odd-part", true, "", "Still here.", "", ""},
      {"fake-finish-stop", true, "", "All said.", "", ""},
      {"fake-finish-length", true, "", "The answer ran out ", "输出长度上限", "output length limit"},
      {"fake-finish-filter", true, "", "Some of it ", "内容过滤", "content filter"},
      {"fake-empty", true, "", "", "没有返回任何内容", "returned nothing"},
      {"fake-empty-message", true, "", "", "model is loading, retry shortly", "returned nothing"},
      {"fake-think-close-only", true, "Weigh the opening first.", "The opening works.", "", ""},
      {"fake-think-close-only", false, "", "The opening works.", "", ""},
      // What looked like an answer was taken back as thinking: no answer came at all.
      {"fake-think-close-only-no-answer", true, "Weigh the opening first.", "", "只给出了思考过程", "only thought"},
  };
  for (const auto& c : cases) {
    for (const char* lang : {"zh", "en"}) {
      SCOPED_TRACE(std::string(c.model) + (c.showThinking ? "" : " (thinking hidden)") + " " + lang);
      configure({{"model", c.model}, {"showThinking", c.showThinking}});
      std::string turnId = newTurn();
      ChatReply reply = postChat(svc->port(), request(turnId), {}, lang);
      EXPECT_EQ(reply.thinking, c.thinking);
      EXPECT_EQ(reply.content, c.content);
      const char* errorHas = std::string(lang) == "en" ? c.errorHasEn : c.errorHas;
      if (*errorHas) {
        EXPECT_NE(reply.error.find(errorHas), std::string::npos) << reply.error;
        EXPECT_FALSE(reply.done);
      } else {
        EXPECT_EQ(reply.error, "");
        EXPECT_TRUE(reply.done);
      }
      json turn = storedTurn(turnId);
      if (*c.content || *c.thinking) {
        ASSERT_EQ(turn["answers"].size(), 1u) << turn.dump();
        EXPECT_EQ(turn["answers"][0]["content"], c.content);
        EXPECT_EQ(turn["answers"][0]["thinking"], c.thinking);
      } else {
        EXPECT_TRUE(turn["answers"].empty()) << turn.dump();
      }
    }
  }
}

// The client reloads the stored turn at the end of the stream, so an answer that could not be
// stored must end in an error, not in [DONE] followed by an answer that vanishes.
TEST_F(ChatFixture, AnAnswerThatCannotBeStoredEndsInAnError) {
  std::string turnId = newTurn();
  svc->app().db().configureConnections("PRAGMA query_only=1");
  for (const char* lang : {"zh", "en"}) {
    SCOPED_TRACE(lang);
    ChatReply reply = postChat(svc->port(), request(turnId), {}, lang);
    EXPECT_EQ(reply.content, "Hello, 你好，世界。The end.");
    EXPECT_FALSE(reply.done);
    EXPECT_NE(reply.error.find(std::string(lang) == "en" ? "could not be stored" : "未能保存"), std::string::npos) << reply.error;
  }
  svc->app().db().configureConnections("PRAGMA query_only=0");
  EXPECT_TRUE(storedTurn(turnId)["answers"].empty());
}

// A model that thinks in silence (thinking hidden) writes nothing to the client; the
// keep-alive comment finds a client that has gone, the provider call stops at once.
TEST_F(ChatFixture, KeepAliveNoticesAGoneClientWhileTheModelThinks) {
  configure({{"model", "fake-long-think"}, {"showThinking", false}});
  auto t0 = std::chrono::steady_clock::now();
  ChatReply reply = postChat(svc->port(), request(newTurn()), {}, "", 600ms);
  EXPECT_GE(reply.keepAlives, 1);
  auto deadline = t0 + 3s;
  while (provider.stats().active > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(provider.stats().active, 0) << "the provider call went on after the client left";
  EXPECT_EQ(provider.stats().abandoned, 1);
}

TEST_F(ChatFixture, ErrorsFollowTheUsersLanguage) {
  configure({{"model", "fake-error-429"}});
  ChatReply reply = postChat(svc->port(), request(newTurn()), {}, "en");
  EXPECT_NE(reply.error.find("Too many requests"), std::string::npos) << reply.error;
  EXPECT_NE(reply.error.find("quota exceeded"), std::string::npos) << reply.error;
}

// Providers echo the key in their refusals; it must never reach the writer's screen.
TEST_F(ChatFixture, TheKeyNeverAppearsInAnErrorOrReply) {
  const std::string key = "sk-test-0123456789abcdef";
  configure({{"model", "fake-error-401"}, {"apiKey", key}});
  ChatReply reply = postChat(svc->port(), request(newTurn()));
  EXPECT_EQ(provider.lastRequest()["authorization"], "Bearer " + key);
  EXPECT_NE(reply.error.find("HTTP 401"), std::string::npos) << reply.error;
  EXPECT_NE(reply.error.find("Incorrect API key provided"), std::string::npos) << reply.error;
  EXPECT_EQ(reply.error.find(key), std::string::npos) << reply.error;
  auto settings = svc->call("settings.get");
  EXPECT_EQ(settings.raw.find(key), std::string::npos);
}

TEST_F(ChatFixture, HiddenThinkingIsNeitherSentNorStored) {
  configure({{"model", "fake-reasoning"}, {"showThinking", false}});
  std::string turnId = newTurn();
  ChatReply reply = postChat(svc->port(), request(turnId));
  EXPECT_TRUE(reply.done);
  EXPECT_EQ(reply.thinking, "");
  EXPECT_EQ(reply.content, "The opening works.");
  EXPECT_EQ(storedTurn(turnId)["answers"][0]["thinking"], "");
}

TEST_F(ChatFixture, RegeneratingAppendsAnAnswerAndMakesItCurrent) {
  std::string turnId = newTurn();
  ASSERT_TRUE(postChat(svc->port(), request(turnId)).done);
  json first = storedTurn(turnId);
  ASSERT_EQ(first["answers"].size(), 1u);

  configure({{"model", "fake-reasoning"}});
  json again = request(turnId);
  again["answerId"] = first["answers"][0]["id"];
  ASSERT_TRUE(postChat(svc->port(), again).done);
  json second = storedTurn(turnId);
  ASSERT_EQ(second["answers"].size(), 2u);
  EXPECT_EQ(second["answers"][0]["content"], "Hello, 你好，世界。The end.");
  EXPECT_EQ(second["answers"][1]["content"], "The opening works.");
  EXPECT_EQ(second["currentAnswerIndex"], 1);

  // A failed regeneration adds nothing and keeps the choice.
  configure({{"model", "fake-error-500"}});
  postChat(svc->port(), again);
  EXPECT_EQ(storedTurn(turnId)["answers"].size(), 2u);
  EXPECT_EQ(storedTurn(turnId)["currentAnswerIndex"], 1);

  auto select = [&](const json& index) {
    return svc->call("turns.selectAnswer", {{"docId", tree.docId}, {"turnId", turnId}, {"convId", convId}, {"answerIndex", index}});
  };
  EXPECT_TRUE(select(0).ok());
  EXPECT_EQ(storedTurn(turnId)["currentAnswerIndex"], 0);
  for (const json& bad : {json(2), json(-1), json("1"), json(0.5)}) {
    SCOPED_TRACE(bad.dump());
    auto r = select(bad);
    EXPECT_FALSE(r.ok()) << r.raw;
    EXPECT_FALSE(r.error().empty());
  }
  EXPECT_EQ(storedTurn(turnId)["currentAnswerIndex"], 0);
}

// A request the service cannot serve is refused with an envelope before anything streams,
// and the provider is never called.
TEST_F(ChatFixture, InvalidRequestsGetAnEnvelopeError) {
  std::string turnId = newTurn();
  auto otherConv = svc->call("conversations.create", {{"docId", tree.docId}, {"type", "casual"}, {"parentId", tree.docId}});
  ASSERT_TRUE(otherConv.ok());
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    const char* errorHas;
  };
  const Case cases[] = {
      {"unknown article", [](json& r) { r["docId"] = "nope"; }, "文章不存在"},
      {"unknown conversation", [](json& r) { r["convId"] = "nope"; }, "会话不存在"},
      {"turn of another conversation", [&](json& r) { r["convId"] = otherConv.data()["id"]; }, "提问不存在"},
      {"unknown answer", [](json& r) { r["answerId"] = "nope"; }, "回答不存在"},
      {"missing messages", [](json& r) { r.erase("messages"); }, "messages"},
      {"message without role", [](json& r) { r["messages"] = {{{"content", "hi"}}}; }, "messages"},
      {"unknown review type", [](json& r) { r["reviewType"] = "poem"; }, "reviewType"},
  };
  int before = provider.stats().requests;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json r = request(turnId);
    c.change(r);
    ChatReply reply = postChat(svc->port(), r);
    EXPECT_NE(reply.contentType.find("application/json"), std::string::npos);
    ASSERT_TRUE(reply.envelope.is_object());
    EXPECT_EQ(reply.envelope["success"], false);
    EXPECT_NE(reply.envelope.value("error", "").find(c.errorHas), std::string::npos) << reply.envelope.dump();
  }
  EXPECT_EQ(provider.stats().requests, before);
}

TEST_F(ChatFixture, MissingSettingsSayWhatToSet) {
  std::string turnId = newTurn();
  struct Case {
    json settings;
    const char* errorHas;
  };
  const Case cases[] = {
      {{{"model", ""}}, "模型"},
      {{{"model", "fake-plain"}, {"apiBaseUrl", "https://api.example.invalid/v1"}, {"apiKey", ""}}, "API Key"},
      {{{"apiBaseUrl", ""}}, "API 地址"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.dump());
    configure(c.settings);
    ChatReply reply = postChat(svc->port(), request(turnId));
    ASSERT_TRUE(reply.envelope.is_object()) << reply.status;
    EXPECT_EQ(reply.envelope["errCode"], "AI_NOT_CONFIGURED");
    EXPECT_NE(reply.envelope.value("error", "").find(c.errorHas), std::string::npos) << reply.envelope.dump();
  }
}

TEST_F(ChatFixture, TransportFailuresBecomeOneErrorEvent) {
  // A port nobody listens on: bind one, then close it.
  int closedPort;
  {
    fake::FakeProvider gone;
    closedPort = gone.start();
  }
  struct Case {
    std::string baseUrl;
    const char* errorHas;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/v1", "无法连接"},
      // TLS spoken to a plain HTTP server.
      {"https://127.0.0.1:" + std::to_string(provider.port()) + "/v1", "安全连接"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseUrl);
    configure({{"apiBaseUrl", c.baseUrl}, {"model", "fake-plain"}});
    std::string turnId = newTurn();
    ChatReply reply = postChat(svc->port(), request(turnId));
    EXPECT_NE(reply.error.find(c.errorHas), std::string::npos) << reply.error;
    EXPECT_TRUE(storedTurn(turnId)["answers"].empty());
  }
}

// The prompt carries the review style, the stored text by the editor's rules, the focus, then
// the client's messages as they came; a local provider gets no key.
TEST_F(ChatFixture, PromptHoldsStyleStoredTextFocusAndHistory) {
  auto ensure = svc->call("attachments.ensure", {{"docId", tree.docId}, {"type", "outline"}});
  ASSERT_TRUE(ensure.ok());
  ASSERT_TRUE(svc->call("attachmentDrafts.create", {{"docId", tree.docId}, {"type", "outline"}, {"content", "主角逃离小镇。"}}).ok());
  auto first = svc->call("paragraphs.create", {{"docId", tree.docId}, {"chapterId", tree.chapterId}, {"name", ""}});
  ASSERT_TRUE(first.ok());
  // Put the new paragraph before the reviewed one and give it text.
  ASSERT_TRUE(svc->call("paragraphs.reorder", {{"docId", tree.docId}, {"chapterId", tree.chapterId},
                                               {"paragraphOrder", {first.data()["id"], tree.paragraphId}}}).ok());
  ASSERT_TRUE(svc->call("paragraphDrafts.create", {{"docId", tree.docId}, {"chapterId", tree.chapterId},
                                                   {"paragraphId", first.data()["id"]}, {"content", "雨下了一整夜。"}}).ok());
  // A newer version of the reviewed paragraph: the conversation still reviews its own version.
  ASSERT_TRUE(svc->call("paragraphDrafts.create", {{"docId", tree.docId}, {"chapterId", tree.chapterId},
                                                   {"paragraphId", tree.paragraphId}, {"content", "后来的版本"}}).ok());
  configure({{"style", "strict"}});

  json r = request(newTurn("节奏如何？"), "节奏如何？");
  r["messages"] = {{{"role", "user"}, {"content", "上一问"}}, {{"role", "assistant"}, {"content", "上一答"}}, {{"role", "user"}, {"content", "节奏如何？"}}};
  r["reviewFocus"] = "对话是否自然";
  ASSERT_TRUE(postChat(svc->port(), r).done);

  json sent = provider.lastRequest();
  EXPECT_EQ(sent["authorization"], "");
  json body = sent["body"];
  EXPECT_EQ(body["model"], "fake-plain");
  EXPECT_EQ(body["stream"], true);
  ASSERT_EQ(body["messages"].size(), 4u);
  std::string system = body["messages"][0]["content"];
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_NE(system.find("demanding senior editor"), std::string::npos);
  EXPECT_NE(system.find("[故事大纲]\n主角逃离小镇。\n\n---\n\n[前面段落]\n雨下了一整夜。\n\n---\n\n[当前段落]\n夜色里，她推开了门。"),
            std::string::npos) << system;
  EXPECT_EQ(system.find("后来的版本"), std::string::npos);
  EXPECT_NE(system.find("对话是否自然"), std::string::npos);
  EXPECT_EQ(body["messages"][1]["content"], "上一问");
  EXPECT_EQ(body["messages"][2]["role"], "assistant");
  EXPECT_EQ(body["messages"][3]["content"], "节奏如何？");

  EXPECT_NE(system.find("review of one paragraph"), std::string::npos);

  // A free question carries no stored text and no review instruction.
  r["reviewType"] = "casual";
  r.erase("reviewFocus");
  ASSERT_TRUE(postChat(svc->port(), r).done);
  std::string casual = provider.lastRequest()["body"]["messages"][0]["content"];
  EXPECT_EQ(casual.find("夜色里"), std::string::npos);
  EXPECT_EQ(casual.find("This is a review"), std::string::npos);

  // A chapter review names the chapter; a review of the outline quotes it under its label after
  // the text it describes.
  auto chapterConv = svc->call("conversations.create", {{"docId", tree.docId}, {"type", "chapter_review"}, {"parentId", tree.chapterId}});
  ASSERT_TRUE(chapterConv.ok()) << chapterConv.raw;
  auto chapterTurn = svc->call("turns.create", {{"docId", tree.docId}, {"convId", chapterConv.data()["id"]}, {"question", "?"}});
  json chapterReq = {{"docId", tree.docId}, {"convId", chapterConv.data()["id"]}, {"turnId", chapterTurn.data()["id"]},
                     {"messages", {{{"role", "user"}, {"content", "?"}}}}, {"reviewType", "chapter"}};
  ASSERT_TRUE(postChat(svc->port(), chapterReq).done);
  std::string chapterSystem = provider.lastRequest()["body"]["messages"][0]["content"];
  EXPECT_NE(chapterSystem.find("[章节内容]\n# 第一章\n\n雨下了一整夜。"), std::string::npos) << chapterSystem;
  EXPECT_NE(chapterSystem.find("review of one chapter"), std::string::npos);
}

// Stopping a long answer: the stream ends at once, the provider's connection is closed and
// what arrived is stored. Other requests are served all along.
TEST_F(ChatFixture, CancelStopsTheStreamPromptlyAndKeepsThePartialAnswer) {
  configure({{"model", "fake-slow"}});
  std::string turnId = newTurn();
  BackgroundChat chat = startChat(svc->port(), request(turnId), 2);
  ASSERT_TRUE(chat.started);
  auto& started = chat.reply;

  // The service keeps answering while the stream runs (the slow answer takes 20 s; the bounds
  // here and below tell "at once" from "after the answer" on however busy a machine).
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(svc->call("documents.list").ok());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);

  auto cancelAt = std::chrono::steady_clock::now();
  auto cancel = svc->call("ai.cancel", {{"docId", tree.docId}, {"convId", convId}, {"turnId", turnId}});
  ASSERT_TRUE(cancel.ok()) << cancel.raw;
  EXPECT_EQ(cancel.data()["cancelled"], true);
  ASSERT_EQ(started.wait_for(5s), std::future_status::ready) << "the stream did not end within 5 s";
  auto endedIn = std::chrono::steady_clock::now() - cancelAt;
  ChatReply reply = started.get();
  EXPECT_LT(endedIn, 5s);
  EXPECT_TRUE(reply.done);
  EXPECT_EQ(reply.error, "");

  // The provider saw its client go away.
  auto deadline = std::chrono::steady_clock::now() + 2s;
  while (provider.stats().active > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(provider.stats().active, 0);
  EXPECT_EQ(provider.stats().abandoned, 1);

  json turn = storedTurn(turnId);
  ASSERT_EQ(turn["answers"].size(), 1u);
  EXPECT_EQ(turn["answers"][0]["content"], reply.content);
  EXPECT_EQ(reply.content.rfind("tick 0 tick 1 ", 0), 0u) << reply.content;

  // Nothing left to cancel.
  auto again = svc->call("ai.cancel", {{"docId", tree.docId}, {"convId", convId}, {"turnId", turnId}});
  EXPECT_EQ(again.data()["cancelled"], false);
}

// A client that hangs up (a closed tab) stops the upstream request too.
TEST_F(ChatFixture, ClientHangUpClosesTheProviderConnection) {
  configure({{"model", "fake-slow"}});
  std::string turnId = newTurn();
  int seen = 0;
  ChatReply reply = postChat(svc->port(), request(turnId), [&](const json&) { return ++seen < 3; });
  auto deadline = std::chrono::steady_clock::now() + 2s;
  while (provider.stats().active > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(provider.stats().active, 0);
  EXPECT_EQ(provider.stats().abandoned, 1);
  json turn = storedTurn(turnId);
  ASSERT_EQ(turn["answers"].size(), 1u);
  EXPECT_EQ(turn["answers"][0]["content"].get<std::string>().rfind("tick 0 tick 1 tick 2 ", 0), 0u);
}

// Shutting the service down does not wait for a long answer to finish.
TEST_F(ChatFixture, StoppingTheServiceEndsRunningChats) {
  configure({{"model", "fake-slow"}});
  std::string turnId = newTurn();
  BackgroundChat chat = startChat(svc->port(), request(turnId));
  ASSERT_TRUE(chat.started);
  auto t0 = std::chrono::steady_clock::now();
  svc.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s) << "the answer itself takes 20 s";
  EXPECT_EQ(chat.reply.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace quillora::test
