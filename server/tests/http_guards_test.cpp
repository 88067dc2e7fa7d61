/*
 * Tests the request guards directly and over the wire. Directly: checkHost and checkOrigin for
 * port 4000, the JSON content-type test, pickLang, and resolveStaticFile's confinement to the web
 * root. Over the wire, a TestService must answer a foreign Host or Origin with 403 and a non-JSON
 * body type with 415. Traversal paths must get a 4xx reply with no file content, and the index
 * page must carry a Content-Security-Policy limited to its own origin. The last test checks that
 * no reply is compressed even when the client offers it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "actions/lang.h"
#include "http/guards.h"
#include "http/static_files.h"
#include "support/test_service.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

TEST(Guards, HostMustBeLoopbackWithOurPort) {
  struct Case {
    const char* host;
    bool allowed;
  } cases[] = {{"127.0.0.1:4000", true}, {"localhost:4000", true}, {"LOCALHOST:4000", true}, {"[::1]:4000", true},
               {"127.0.0.1:4001", false}, {"127.0.0.1", false}, {"evil.example:4000", false},
               {"127.0.0.1.evil.example:4000", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(!checkHost(c.host, 4000).has_value(), c.allowed) << c.host;
}

TEST(Guards, OriginMustBeOurOwn) {
  struct Case {
    const char* origin;
    bool allowed;
  } cases[] = {{"http://127.0.0.1:4000", true}, {"http://localhost:4000", true}, {"https://127.0.0.1:4000", false},
               {"http://127.0.0.1:4001", false}, {"http://evil.example", false}, {"null", false}};
  // Only http with the exact port passes; https, another port and the literal origin null are
  // refused.
  for (const auto& c : cases) EXPECT_EQ(!checkOrigin(c.origin, 4000).has_value(), c.allowed) << c.origin;
}

TEST(Guards, JsonContentTypeAndLanguagePick) {
  EXPECT_TRUE(isJsonContentType("application/json"));
  // The media type matches in any case, and parameters after ; are ignored.
  EXPECT_TRUE(isJsonContentType("Application/JSON; charset=utf-8"));
  EXPECT_FALSE(isJsonContentType("text/plain"));
  EXPECT_FALSE(isJsonContentType("application/x-www-form-urlencoded"));
  EXPECT_FALSE(isJsonContentType(""));
  // A set first argument wins. Otherwise an Accept-Language led by en gives En; anything else,
  // including en at a lower weight or an empty header, gives Zh.
  EXPECT_EQ(pickLang("en", "zh-CN"), Lang::En);
  EXPECT_EQ(pickLang("zh", "en-US"), Lang::Zh);
  EXPECT_EQ(pickLang("", "en-GB,en;q=0.9"), Lang::En);
  EXPECT_EQ(pickLang("", "fr-FR,en;q=0.5"), Lang::Zh);
  EXPECT_EQ(pickLang("", ""), Lang::Zh);
}

TEST(StaticFiles, ServesOnlyRegularFilesInsideTheRoot) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "web" / "assets");
  std::ofstream(dir.path() / "web" / "index.html") << "x";
  std::ofstream(dir.path() / "web" / "assets" / "a-123.js") << "x";
  std::ofstream(dir.path() / "secret.txt") << "x";
  // A symlink inside the root that points outside it must be refused even though its own path
  // stays in the root.
  fs::create_symlink(dir.path() / "secret.txt", dir.path() / "web" / "link.txt");
  fs::path root = dir.path() / "web";

  // / maps to index.html served with no-cache, while the hashed asset is cached as immutable.
  auto index = resolveStaticFile(root, "/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->contentType, "text/html; charset=utf-8");
  EXPECT_EQ(index->cacheControl, "no-cache");
  auto js = resolveStaticFile(root, "/assets/a-123.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->contentType, "text/javascript; charset=utf-8");
  EXPECT_NE(js->cacheControl.find("immutable"), std::string::npos);

  // Refused in turn: parent traversal, a symlink, a directory, a missing file, a backslash form
  // and a path without a leading slash.
  for (const char* bad : {"/../secret.txt", "/assets/../../secret.txt", "/link.txt", "/assets", "/missing.js",
                          "/..\\secret.txt", "relative"})
    EXPECT_FALSE(resolveStaticFile(root, bad)) << bad;
}

// The refusals as a browser or another program would meet them on the wire.
TEST(GuardsOverHttp, ForeignHostOriginTypeAndPathsAreRefused) {
  test::TestService svc;
  auto host = svc.call("documents.list", json::object(), {{"Host", "evil.example"}});
  EXPECT_EQ(host.status, 403);
  EXPECT_FALSE(host.ok());
  EXPECT_FALSE(host.error().empty());

  auto origin = svc.call("documents.list", json::object(), {{"Origin", "http://evil.example"}});
  EXPECT_EQ(origin.status, 403);
  EXPECT_FALSE(origin.error().empty());

  auto own = svc.call("documents.list", json::object(), {{"Origin", "http://127.0.0.1:" + std::to_string(svc.port())}});
  EXPECT_TRUE(own.ok()) << own.raw;

  // The body is valid JSON, but the declared type is text/plain, so the refusal rests on the
  // header, not the content.
  auto text = svc.post("/api/documents.list", "{}", "text/plain");
  EXPECT_EQ(text.status, 415);
  EXPECT_FALSE(text.error().empty());

  auto form = svc.post("/api/documents.create", "title=x", "application/x-www-form-urlencoded");
  EXPECT_EQ(form.status, 415);

  test::HttpClient cli(svc.port());
  // Raw and percent-encoded traversal must get a 4xx reply, neither success nor a server error,
  // and the body must not hold passwd-style lines.
  for (const char* path : {"/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/..%2f..%2fetc%2fpasswd"}) {
    auto r = cli.get(path);
    ASSERT_TRUE(r);
    EXPECT_GE(r->status, 400) << path;
    EXPECT_LT(r->status, 500) << path;
    EXPECT_EQ(r->body.find("root:"), std::string::npos) << path;
  }

  auto index = svc.get("/");
  EXPECT_EQ(index.status, 200);
  EXPECT_NE(index.raw.find("澄墨轩"), std::string::npos);
  // The page may reach only its own origin.
  auto csp = index.headers.find("Content-Security-Policy");
  ASSERT_NE(csp, index.headers.end());
  for (const char* part : {"default-src 'self'", "connect-src 'self'", "object-src 'none'", "frame-ancestors 'none'"})
    EXPECT_NE(csp->second.find(part), std::string::npos) << part;
  // No wildcard image source is allowed.
  EXPECT_EQ(csp->second.find("img-src *"), std::string::npos);
}

}  // namespace
}  // namespace quillora

namespace quillora {
namespace {

// Over loopback nothing is compressed: it only costs time, and it would hold an event
// stream back until its end.
TEST(ServiceHttp, RepliesAreNeverCompressed) {
  test::TestService svc;
  test::Headers accept = {{"Accept-Encoding", "br, gzip, deflate"}};
  // Brotli, gzip and deflate are offered for both a static file and an action. Neither reply may
  // carry Content-Encoding.
  auto file = svc.get("/assets/app-1a2b3c.js", accept);
  auto action = svc.call("templates.list", json::object(), accept);
  for (const auto* r : {&file, &action}) {
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->headers.count("Content-Encoding"), 0u);
  }
  EXPECT_TRUE(action.ok());
}

}  // namespace
}  // namespace quillora
