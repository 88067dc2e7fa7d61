// The key of one start: fresh from the system's random source, in the one form the service
// accepts, and carried to the page's browser address and the shell's own calls.
#include "shell/access_token.h"

#include <gtest/gtest.h>

#include <set>

#include "shell/service_call.h"

namespace quillora {
namespace {

TEST(AccessToken, EveryStartMakesANewKeyInTheFormTheServiceAccepts) {
    std::set<std::string> made;
    // 64 tokens must all differ; any repeat leaves the set below 64.
    for (int i = 0; i < 64; ++i) {
        auto token = make_access_token();
        ASSERT_TRUE(token) << token.error();
        EXPECT_TRUE(is_access_token(token.value())) << token.value();
        made.insert(token.value());
    }
    EXPECT_EQ(made.size(), 64u);
}

TEST(AccessToken, OnlyLowerCaseHexOfTheFullLengthIsAKey) {
    // Keys are 64 characters long: the cases one short or one long are refused.
    const std::string good(64, 'a');
    const struct {
        std::string text;
        bool key;
    } cases[] = {
        {good, true},
        {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true},
        {std::string(63, 'a'), false},
        {std::string(65, 'a'), false},
        {"", false},
        {std::string(63, 'a') + "A", false},
        {std::string(63, 'a') + "g", false},
        // What would break out of the script or the address it is put in.
        {std::string(62, 'a') + "\"'", false},
        {std::string(63, 'a') + "&", false},
    };
    // Each case's text is printed on failure, so the failing case can be found.
    for (const auto& c : cases) EXPECT_EQ(is_access_token(c.text), c.key) << c.text;
}

TEST(AccessToken, TheBrowsersFirstAddressCarriesTheKey) {
    // The token is added as a query parameter, after ? or after & when the address already has a
    // query.
    EXPECT_EQ(address_with_token("http://127.0.0.1:37800/", "k"), "http://127.0.0.1:37800/?token=k");
    EXPECT_EQ(address_with_token("http://127.0.0.1:37800/?a=1", "k"), "http://127.0.0.1:37800/?a=1&token=k");
}

TEST(ServiceCall, RequestsCarryTheKeyAndTheLoopbackHost) {
    // With an empty token the X-Quillora-Token header is left out and only Host is sent.
    EXPECT_EQ(service_request_headers(37800, ""), "Host: 127.0.0.1:37800\r\n");
    EXPECT_EQ(service_request_headers(37800, "k"), "Host: 127.0.0.1:37800\r\nX-Quillora-Token: k\r\n");
    // Content-Length 13 is the byte length of the compact body {"waitMs":10}; Connection: close is
    // what lets the reply be read as the whole response up to the closed connection.
    EXPECT_EQ(action_request(37801, "k", "closeRelay.request", {{"waitMs", 10}}),
              "POST /api/closeRelay.request HTTP/1.1\r\nHost: 127.0.0.1:37801\r\nX-Quillora-Token: k\r\n"
              "Content-Type: application/json\r\nContent-Length: 13\r\nConnection: close\r\n\r\n{\"waitMs\":10}");
}

TEST(ServiceCall, RepliesAreUnwrappedAndRefusalsKeepTheServicesWords) {
    const struct {
        std::string reply;
        bool ok;
        std::string value;  // the data as JSON, or the failure's text
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n{\"success\":true,\"data\":{\"a\":1}}", true, "{\"a\":1}"},
        {"HTTP/1.1 200 OK\r\n\r\n{\"success\":true}", true, "null"},
        {"HTTP/1.1 401 Unauthorized\r\n\r\n{\"success\":false,\"error\":\"缺少访问密钥\",\"errCode\":401}", false,
         "缺少访问密钥"},
        {"HTTP/1.1 500 Internal\r\n\r\n{\"success\":false}", false, "服务拒绝了请求（HTTP 500）"},
        {"HTTP/1.1 404 Not Found\r\n\r\nnot found", false, "服务的回答无法读取（HTTP 404）"},
        {"HTTP/1.1 200 OK\r\nContent-Len", false, "服务没有给出完整的回答"},
        {"", false, "服务没有给出完整的回答"},
    };
    // A success is compared through dump(), where a missing data field gives null. A refusal with
    // an error field keeps the service's words; without one the HTTP status is named. A body that
    // is not JSON is reported as unreadable, and a cut or empty reply as incomplete.
    for (const auto& c : cases) {
        const auto read = read_action_reply(c.reply);
        ASSERT_EQ(read.ok(), c.ok) << c.reply;
        EXPECT_EQ(c.ok ? read.value().dump() : read.error(), c.value) << c.reply;
    }
}

}  // namespace
}  // namespace quillora
