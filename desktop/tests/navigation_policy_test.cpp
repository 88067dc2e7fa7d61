#include "shell/navigation_policy.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(NavigationPolicy, OnlyTheAppsOriginStaysInTheWindow) {
    using D = NavigationDecision;
    constexpr std::uint16_t app = 43117;
    struct Case {
        const char* url;
        bool user;
        D expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:43117/", false, D::Allow},
        {"http://127.0.0.1:43117/#/pages/edit/index?id=1", true, D::Allow},
        {"http://127.0.0.1:43117", false, D::Allow},
        {"http://127.0.0.1:43117?x", false, D::Allow},
        {"blob:http://127.0.0.1:43117/1c9d3d2e-aaaa", false, D::Allow},
        // Another port is another origin, and a local page is no reason to open a browser
        // only when the user clicked it.
        {"http://127.0.0.1:43118/", true, D::OpenExternally},
        {"http://127.0.0.1:43118/", false, D::Drop},
        {"http://127.0.0.1:80@evil.example/", true, D::OpenExternally},
        {"http://127.0.0.1:43117@evil.example/", true, D::OpenExternally},
        {"http://127.0.0.1:43117.evil.example/", true, D::OpenExternally},
        {"http://127.0.0.1:43117@evil.example/", false, D::Drop},
        {"http://localhost:43117/", true, D::OpenExternally},
        {"https://127.0.0.1:43117/", true, D::OpenExternally},
        {"https://example.com/a?b#c", true, D::OpenExternally},
        {"HTTPS://EXAMPLE.COM/", true, D::OpenExternally},
        {"https://example.com/", false, D::Drop},
        {"mailto:writer@example.com", true, D::OpenExternally},
        {"mailto:", true, D::Drop},
        {"http:///etc/passwd", true, D::Drop},
        {"http://", true, D::Drop},
        {"file:///etc/passwd", true, D::Drop},
        {"javascript:alert(1)", true, D::Drop},
        {"data:text/html,<script>1</script>", true, D::Drop},
        {"blob:https://evil.example/1", true, D::Drop},
        {"tel:123", true, D::Drop},
        {"about:blank", true, D::Drop},
        {"", true, D::Drop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(decide_navigation(c.url, app, c.user), c.expected);
    }
}

TEST(NavigationPolicy, WithoutAKnownAppPortNothingIsAllowed) {
    EXPECT_EQ(decide_navigation("http://127.0.0.1:1/", 0, false), NavigationDecision::Drop);
}

TEST(NavigationPolicy, LoopbackPortReadsOnlyAPortThatEndsTheAuthority) {
    EXPECT_EQ(loopback_port("http://127.0.0.1:8420/x"), 8420);
    EXPECT_EQ(loopback_port("http://127.0.0.1:65535"), 65535);
    for (const char* bad : {"http://127.0.0.1:0/", "http://127.0.0.1:65536/", "http://127.0.0.1:/",
                            "http://127.0.0.1:123456/", "http://127.0.0.1:8420\\@evil/",
                            "http://127.0.0.10:8420/"}) {
        EXPECT_FALSE(loopback_port(bad)) << bad;
    }
}

}  // namespace
}  // namespace quillora
