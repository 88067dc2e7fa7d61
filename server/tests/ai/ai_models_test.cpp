/*
 * Tests model listing and the advanced AI settings. A table checks that parseModelList reads both
 * the data/id and models/name reply shapes, sorts and deduplicates ids, drops a models/ prefix and
 * entries without an id, and refuses error or non-JSON bodies. The fixture tests then go through
 * the service against a fake provider. They cover the listing, a refused key, a redirect, a
 * changed address, a non-HTTP scheme and a closed port, then the bounds on the waits and the
 * context budget and the context size reported for the open document.
 */
#include "actions/ai_models.h"
#include "ai/chat_limits.h"
#include "chat_fixture.h"

namespace quillora::test {
namespace {

using json = nlohmann::json;

TEST(ModelList, ReadsTheShapesProvidersSend) {
  struct Case {
    const char* body;
    std::optional<std::vector<std::string>> models;
  };
  // Expected lists are sorted, so the order the provider sends does not matter. Plain string
  // entries count as ids, and an entry with no id or name is skipped.
  const Case cases[] = {
      {R"({"object":"list","data":[{"id":"b"},{"id":"a"},{"id":"b"}]})", std::vector<std::string>{"a", "b"}},
      {R"({"models":[{"name":"qwen3:8b"},{"name":"llama3.2:3b"}]})", std::vector<std::string>{"llama3.2:3b", "qwen3:8b"}},
      {R"({"data":[{"id":"models/gemini-2.5-pro"},"plain",{"object":"model"}]})", std::vector<std::string>{"gemini-2.5-pro", "plain"}},
      {R"({"data":[]})", std::vector<std::string>{}},
      {R"({"error":{"message":"nope"}})", std::nullopt},
      {"<html>hello</html>", std::nullopt},
  };
  for (const auto& c : cases) {
    // Puts the body in any failure message.
    SCOPED_TRACE(c.body);
    EXPECT_EQ(parseModelList(c.body), c.models);
  }
}

// The list comes from the provider through the service; failures carry the provider's words
// but never the key, and a redirect is not followed.
TEST_F(ChatFixture, ModelsAreListedThroughTheService) {
  auto listed = svc->call("ai.models");
  ASSERT_TRUE(listed.ok()) << listed.raw;
  // These are the three models the fake provider serves.
  EXPECT_EQ(listed.data()["models"], json({"fake-plain", "fake-reasoning", "fake-slow"}));

  const std::string key = "sk-wrong-0123456789";
  // Stores a wrong key. The fake provider answers it with HTTP 401 and its own message, and both
  // must reach the error.
  configure({{"apiKey", key}});
  auto refused = svc->call("ai.models");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("HTTP 401"), std::string::npos) << refused.raw;
  EXPECT_NE(refused.error().find("Incorrect API key provided"), std::string::npos) << refused.raw;
  // The key must not appear anywhere in the raw reply, not only in the error text.
  EXPECT_EQ(refused.raw.find(key), std::string::npos) << refused.raw;

  // The stored key does not travel to an address the page merely typed.
  const std::string moved = "http://127.0.0.1:" + std::to_string(provider.port()) + "/moved/v1";
  // The moved path answers with a redirect, so the call must fail and report 302 rather than
  // follow it with the stored key.
  auto redirected = svc->call("ai.models", {{"apiBaseUrl", moved}});
  ASSERT_FALSE(redirected.ok());
  EXPECT_NE(redirected.error().find("302"), std::string::npos) << redirected.raw;

  // An address typed with a trailing slash and an empty apiKey must not be treated as the stored
  // address, so the stored key is not sent and the call fails.
  auto other = svc->call("ai.models", {{"apiBaseUrl", provider.baseUrl() + "/"}, {"apiKey", ""}});
  EXPECT_FALSE(other.ok()) << "the stored key was used for the stored address written with a slash";

  // A file URL is refused.
  auto bad = svc->call("ai.models", {{"apiBaseUrl", "file:///etc/passwd"}});
  EXPECT_FALSE(bad.ok());

  int closedPort;
  {
    // A provider started and destroyed within the block leaves a port with nothing listening on
    // it.
    fake::FakeProvider gone;
    closedPort = gone.start();
  }
  // X-Language en makes the error text English, so "Cannot connect" can be matched.
  auto unreachable = svc->call("ai.models", {{"apiBaseUrl", "http://127.0.0.1:" + std::to_string(closedPort) + "/v1"}}, {{"X-Language", "en"}});
  ASSERT_FALSE(unreachable.ok());
  EXPECT_NE(unreachable.error().find("Cannot connect"), std::string::npos) << unreachable.raw;
}

}  // namespace
}  // namespace quillora::test

namespace quillora::test {
namespace {

// The waits and the budget are the writer's, within bounds; the page learns what a full-text
// review of the open article would send.
TEST_F(ChatFixture, AdvancedSettingsAreBoundedAndTheReviewSizeIsReported) {
  // Both waits start at 90 seconds.
  auto stored = svc->call("settings.get");
  EXPECT_EQ(stored.data()["firstByteSeconds"], 90);
  EXPECT_EQ(stored.data()["silenceSeconds"], 90);
  struct Case {
    json change;
    bool ok;
  };
  // Each change is sent on its own. 30 and 600 seconds and a budget of 3000 are accepted; 9
  // seconds, 601 seconds and a budget of 1999 are not.
  const Case cases[] = {
      {{{"firstByteSeconds", 30}, {"silenceSeconds", 600}}, true},
      {{{"firstByteSeconds", 9}}, false},
      {{{"silenceSeconds", 601}}, false},
      {{{"contextBudget", 1999}}, false},
      {{{"contextBudget", 3000}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change.dump());
    auto r = svc->call("settings.update", c.change);
    EXPECT_EQ(r.ok(), c.ok) << r.raw;
  }
  // Refused updates leave the accepted values in place.
  auto now = svc->call("settings.get").data();
  EXPECT_EQ(now["firstByteSeconds"], 30);
  EXPECT_EQ(now["silenceSeconds"], 600);

  // The two environment variables are cleared before chatLimits is checked against the settings'
  // values.
  unsetenv("QUILLORA_AI_FIRST_BYTE_TIMEOUT_MS");
  unsetenv("QUILLORA_AI_STALL_TIMEOUT_MS");
  ProviderLimits limits = chatLimits(30, 600);
  EXPECT_EQ(limits.firstByte, std::chrono::seconds(30));
  EXPECT_EQ(limits.stall, std::chrono::seconds(600));

  // Before the draft is added, the document fits the 3000-character budget, so nothing is cut and
  // chars equals fullChars.
  auto small = svc->call("ai.contextSize", {{"docId", tree.docId}});
  ASSERT_TRUE(small.ok()) << small.raw;
  EXPECT_EQ(small.data()["cut"], false);
  EXPECT_EQ(small.data()["chars"], small.data()["fullChars"]);
  EXPECT_EQ(small.data()["budget"], 3000);

  // A 5000-character draft pushes the full text past the budget.
  ASSERT_TRUE(svc->call("paragraphDrafts.create", {{"docId", tree.docId}, {"chapterId", tree.chapterId},
                                                   {"paragraphId", tree.paragraphId}, {"content", std::string(5000, 'x')}}).ok());
  auto big = svc->call("ai.contextSize", {{"docId", tree.docId}});
  EXPECT_EQ(big.data()["cut"], true);
  EXPECT_GT(big.data()["fullChars"].get<int>(), 5000);
  // The text sent is held to the budget, with up to 200 characters of slack.
  EXPECT_LE(big.data()["chars"].get<int>(), 3000 + 200);

  // An unknown document id is an error.
  EXPECT_FALSE(svc->call("ai.contextSize", {{"docId", "nope"}}).ok());
}

}  // namespace
}  // namespace quillora::test
