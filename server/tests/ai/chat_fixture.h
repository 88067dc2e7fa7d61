/*
 * A test fixture that runs the real service in-process against a FakeProvider. SetUp shortens the
 * first-byte, stall and heartbeat limits through environment variables, then starts the provider
 * and builds the TestService. It then points the settings at the provider and creates an article
 * tree, a saved paragraph version and a paragraph_review conversation on that version. The helpers
 * create turns in that conversation, build chat requests for them and read the stored turns back.
 * TearDown destroys the service before stopping the provider.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "chat_client.h"
#include "fake_provider.h"
#include "support/test_service.h"

namespace quillora::test {

// The real service in-process, pointed at our fake provider, with an article whose paragraph
// has one saved version and a review conversation on that version.
class ChatFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short limits so the stall and silence cases end quickly.
    setenv("QUILLORA_AI_FIRST_BYTE_TIMEOUT_MS", "800", 1);
    // Set before the service is constructed, so each test's service starts with these values.
    setenv("QUILLORA_AI_STALL_TIMEOUT_MS", "800", 1);
    setenv("QUILLORA_AI_HEARTBEAT_MS", "200", 1);
    // start returns the provider's port, so a value of 0 or less means it did not start; a fatal
    // failure here makes gtest skip the test body.
    ASSERT_GT(provider.start(), 0);
    svc = std::make_unique<TestService>();
    configure({{"apiBaseUrl", provider.baseUrl()}, {"model", "fake-plain"}});
    tree = svc->makeTree();
    auto v = svc->call("paragraphDrafts.create", {{"docId", tree.docId}, {"chapterId", tree.chapterId},
                                                  {"paragraphId", tree.paragraphId}, {"content", "夜色里，她推开了门。"}});
    ASSERT_TRUE(v.ok()) << v.raw;
    // The conversation below is tied to this version through draftId.
    versionId = v.data()["id"];
    auto c = svc->call("conversations.create", {{"docId", tree.docId}, {"type", "paragraph_review"},
                                                {"parentId", tree.paragraphId}, {"draftId", versionId},
                                                {"chapterId", tree.chapterId}});
    ASSERT_TRUE(c.ok()) << c.raw;
    convId = c.data()["id"];
  }

  void TearDown() override {
    // The service goes first, the reverse of SetUp's order, so it is gone before its provider
    // stops.
    svc.reset();
    provider.stop();
  }

  void configure(const nlohmann::json& settings) {
    auto r = svc->call("settings.update", settings);
    ASSERT_TRUE(r.ok()) << r.raw;
  }

  std::string newTurn(const std::string& question = "请提出意见和建议。") {
    // questionVisible is false.
    auto t = svc->call("turns.create", {{"docId", tree.docId}, {"convId", convId}, {"question", question}, {"questionVisible", false}});
    EXPECT_TRUE(t.ok()) << t.raw;
    return t.data()["id"];
  }

  nlohmann::json request(const std::string& turnId, const std::string& question = "请提出意见和建议。") {
    // The default question matches newTurn's, sent as a single user message.
    return {{"docId", tree.docId}, {"convId", convId}, {"turnId", turnId},
            {"messages", {{{"role", "user"}, {"content", question}}}}, {"reviewType", "paragraph"}};
  }

  nlohmann::json storedTurn(const std::string& turnId) {
    auto t = svc->call("turns.get", {{"docId", tree.docId}, {"turnId", turnId}, {"convId", convId}});
    EXPECT_TRUE(t.ok()) << t.raw;
    // Returns a null JSON value on failure so callers' lookups fail their own checks.
    return t.ok() ? t.data() : nlohmann::json();
  }

  fake::FakeProvider provider;
  std::unique_ptr<TestService> svc;
  TestService::Tree tree;
  std::string versionId, convId;
};

}  // namespace quillora::test
