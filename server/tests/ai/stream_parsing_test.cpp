/*
 * Tests the pieces that turn a provider's HTTP response into answer text. These are the
 * server-sent-events parser, the splitter that separates <think> reasoning from the answer, and
 * the completion stream that reads deltas, errors and finish reasons. It also tests provider
 * address parsing and the scrubbing of provider text. The parser and splitter tests cut one input
 * at many positions or piece sizes and demand identical output, because network reads can break an
 * event or a tag anywhere. A CompletionStream is fed a body, then finish is called with the
 * response's content type, and only then are its accessors read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ai/chat_errors.h"
#include "ai/completion_stream.h"
#include "ai/provider_address.h"
#include "ai/sse_parser.h"
#include "ai/think_splitter.h"

namespace quillora {
namespace {

// Feeds the stream in slices of piece bytes, the last one possibly shorter; the callback collects
// each dispatched event's data.
std::vector<std::string> parseInPieces(const std::string& stream, std::size_t piece) {
  std::vector<std::string> events;
  SseParser p([&](std::string_view d) { events.emplace_back(d); });
  for (std::size_t i = 0; i < stream.size(); i += piece) p.feed(std::string_view(stream).substr(i, piece));
  return events;
}

// However the bytes are cut into pieces, the same events come out.
TEST(SseParser, EventsDoNotDependOnHowBytesArrive) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> events;
  };
  // LF, CRLF or a bare CR each end a line, and a blank line dispatches the event. A leading
  // byte-order mark is dropped. Only data fields count, several of them joined by '\n', with one
  // space after the colon removed. A field with no colon has an empty value. An event never closed
  // by a blank line is not dispatched.
  const Case cases[] = {
      {"LF", "data: a\n\ndata: b\n\n", {"a", "b"}},
      {"CRLF", "data: a\r\n\r\ndata: b\r\n\r\n", {"a", "b"}},
      {"CR", "data: a\r\rdata: b\r\r", {"a", "b"}},
      {"byte-order mark", "\xEF\xBB\xBF" "data: a\n\n", {"a"}},
      {"comments and other fields", ": ping\n\nevent: x\nid: 7\nretry: 5\ndata: a\n\n: keep-alive\n\n", {"a"}},
      {"several data lines", "data: {\"a\":\ndata:1}\n\n", {"{\"a\":\n1}"}},
      {"no blank after the colon", "data:a\n\n", {"a"}},
      {"field without colon", "data\n\n", {""}},
      {"last event never closed", "data: a\n\ndata: b\n", {"a"}},
      {"UTF-8", "data: 你好\n\n", {"你好"}},
  };
  for (const auto& c : cases) {
    // Sizes 1 to 3 split CRLF pairs and multi-byte characters across feeds; the full size sends
    // everything at once.
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(3), c.stream.size()}) {
      SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(parseInPieces(c.stream, piece), c.events);
    }
  }
}

TEST(SseParser, AnHtmlPageIsNoEventStream) {
  std::vector<std::string> events;
  SseParser p([&](std::string_view d) { events.emplace_back(d); });
  // An HTML body has no data field, so nothing is dispatched.
  p.feed("<html><body>Hello</body></html>\n");
  EXPECT_TRUE(events.empty());
}

// Every place a <think> tag can be cut gives the same split.
TEST(ThinkSplitter, TagsCutAnywhereSplitTheSame) {
  // "<thin>" looks like the start of a tag but is not one, so it must end up in the content. The
  // blank line right after </think> does not appear in the content.
  const std::string text = "<think>weigh it</think>\n\nThe answer <thin> stays.";
  // Three pieces for every cut1 and every third cut2 after it; empty pieces occur and must change
  // nothing.
  for (std::size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
    for (std::size_t cut2 = cut1; cut2 <= text.size(); cut2 += 3) {
      ThinkSplitter s;
      std::string thinking, content;
      for (auto piece : {text.substr(0, cut1), text.substr(cut1, cut2 - cut1), text.substr(cut2)}) {
        auto out = s.feed(piece);
        thinking += out.thinking;
        content += out.content;
      }
      auto out = s.finish();
      thinking += out.thinking;
      content += out.content;
      // ASSERT ends the test at the first failing cut pair rather than reporting every later one.
      ASSERT_EQ(thinking, "weigh it") << cut1 << "," << cut2;
      ASSERT_EQ(content, "The answer <thin> stays.") << cut1 << "," << cut2;
    }
  }
}

// Bare thinking ended by "</think>" alone: whatever was handed out as answer is taken back,
// wherever the pieces were cut.
TEST(ThinkSplitter, AClosingTagWithoutAnOpeningOneTurnsWhatCameBeforeIntoThinking) {
  // With no opening tag, text first passes as content until the first "</think>" turns it into
  // thinking. The second "</think>" is then plain content, and the "<" in "a < b" must not be
  // taken as a tag start.
  const std::string text = "weigh a < b</think>\n\nThe answer </think> stays.";
  for (std::size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
    for (std::size_t cut2 = cut1; cut2 <= text.size(); cut2 += 3) {
      ThinkSplitter s;
      std::string thinking, content;
      for (auto piece : {text.substr(0, cut1), text.substr(cut1, cut2 - cut1), text.substr(cut2)}) {
        auto out = s.feed(piece);
        // retracted names the tail of content already handed out; the test checks that it matches,
        // then removes it.
        ASSERT_EQ(content.substr(content.size() - std::min(content.size(), out.retracted.size())), out.retracted);
        content.resize(content.size() - out.retracted.size());
        thinking += out.thinking;
        content += out.content;
      }
      auto out = s.finish();
      thinking += out.thinking;
      content += out.content;
      ASSERT_EQ(thinking, "weigh a < b") << cut1 << "," << cut2;
      ASSERT_EQ(content, "The answer </think> stays.") << cut1 << "," << cut2;
    }
  }
}

TEST(ThinkSplitter, TextWithoutTagsPassesAtOnceAndAHeldPrefixIsReleasedAtTheEnd) {
  ThinkSplitter s;
  // '<' followed by a space cannot begin a tag, so it passes at once. A trailing "<th" could still
  // become "<think>", so it is held until finish.
  EXPECT_EQ(s.feed("a < b").content, "a < b");
  EXPECT_EQ(s.feed("ends with <th").content, "ends with ");
  EXPECT_EQ(s.finish().content, "<th");
}

struct Collected {
  std::string thinking, content;
};

TEST(CompletionStream, ReadsDeltasErrorsAndWholeReplies) {
  struct Case {
    const char* name;
    std::string body;
    std::string contentType;
    std::string thinking, content;
    std::optional<std::string> error;
    bool recognised;
  };
  // The cases cover reasoning_content beside content, chunks without choices, an error object or
  // string, and a non-stream JSON completion whose <think> is also split. Content may come as
  // parts: non-text parts are skipped and bare strings kept. Malformed events are skipped, and
  // everything after [DONE] is ignored. recognised is false only for the HTML body.
  const Case cases[] = {
      {"reasoning_content", "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"r\",\"content\":\"c\"}}]}\n\ndata: [DONE]\n\n",
       "text/event-stream", "r", "c", std::nullopt, true},
      {"usage chunk without choices", "data: {\"usage\":{}}\n\ndata:  [DONE] \n\n", "text/event-stream", "", "", std::nullopt, true},
      {"error object", "data: {\"error\":{\"message\":\"boom\"}}\n\n", "text/event-stream", "", "", "boom", true},
      {"error text", "data: {\"error\":\"bad\"}\n\n", "text/event-stream", "", "", "bad", true},
      {"whole completion", "{\"choices\":[{\"message\":{\"content\":\"<think>t</think>all\"}}]}", "application/json", "t", "all",
       std::nullopt, true},
      {"JSON error without stream", "{\"error\":{\"message\":\"nope\"}}", "application/json; charset=utf-8", "", "", "nope", true},
      {"HTML", "<html></html>", "text/html", "", "", std::nullopt, false},
      {"content as a list of parts", "data: {\"choices\":[{\"delta\":{\"content\":[{\"type\":\"text\",\"text\":\"a\"},"
       "{\"type\":\"image_url\",\"image_url\":{}},\"b\"]}}]}\n\n", "text/event-stream", "", "ab", std::nullopt, true},
      // A field of the wrong type makes its event malformed: skipped, and the stream goes on.
      {"part type that is not text", "data: {\"choices\":[{\"delta\":{\"content\":[{\"type\":1,\"text\":\"x\"}]}}]}\n\n"
       "data: {\"choices\":[{\"delta\":{\"content\":\"ok\"}}]}\n\ndata: [DONE]\n\n", "text/event-stream", "", "ok", std::nullopt, true},
      {"fields of odd types", "data: {\"choices\":[{\"delta\":{\"content\":5,\"reasoning\":[1]},\"finish_reason\":7}]}\n\n"
       "data: {\"choices\":{\"delta\":1},\"message\":[]}\n\ndata: {\"choices\":[{\"delta\":{\"content\":\"ok\"}}]}\n\n",
       "text/event-stream", "", "ok", std::nullopt, true},
      {"events after DONE are ignored", "data: [DONE]\n\ndata: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n\n", "text/event-stream",
       "", "", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Collected got;
    CompletionStream cs([&](const CompletionStream::Delta& d) {
      got.thinking += d.thinking;
      got.content += d.content;
    });
    cs.feed(c.body);
    // finish gets the content type. The non-stream JSON and HTML cases differ from the event
    // streams in this value as well as in their body.
    cs.finish(c.contentType);
    EXPECT_EQ(got.thinking, c.thinking);
    EXPECT_EQ(got.content, c.content);
    EXPECT_EQ(cs.error(), c.error);
    EXPECT_EQ(cs.recognised(), c.recognised);
  }
}

TEST(CompletionStream, TellsWhyTheProviderEndedAndWhetherAnyTextCame) {
  using F = CompletionStream::Finish;
  struct Case {
    const char* reason;
    F finish;
  };
  // Provider-specific reasons share values: "MAX_TOKENS" maps to Length and "SAFETY" to Filtered.
  // An unrecognised reason maps to Unknown, but its text is still reported.
  const Case cases[] = {{"stop", F::Stop},           {"length", F::Length},      {"MAX_TOKENS", F::Length},
                        {"content_filter", F::Filtered}, {"SAFETY", F::Filtered}, {"something_new", F::Unknown}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    CompletionStream cs([](const CompletionStream::Delta&) {});
    cs.feed(std::string("data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"") + c.reason + "\"}]}\n\ndata: [DONE]\n\n");
    cs.finish("text/event-stream");
    EXPECT_EQ(cs.finishReason(), c.finish);
    EXPECT_EQ(cs.finishReasonText(), c.reason);
    EXPECT_FALSE(cs.anyContent());
  }
  CompletionStream noted([](const CompletionStream::Delta&) {});
  // A top-level string "message" beside empty choices is kept as note, and a "reasoning" delta
  // counts as thinking.
  noted.feed("data: {\"choices\":[],\"message\":\"busy\"}\n\ndata: {\"choices\":[{\"delta\":{\"reasoning\":\"r\"}}]}\n\n");
  noted.finish("text/event-stream");
  EXPECT_EQ(noted.note(), "busy");
  EXPECT_TRUE(noted.anyThinking());
  EXPECT_FALSE(noted.anyContent());

  // Answer text taken back by a bare closing tag was never an answer.
  CompletionStream bare([](const CompletionStream::Delta&) {});
  // The first delta is handed out as content, then retracted by the bare closing tag in the next
  // one, so anyContent ends false.
  bare.feed("data: {\"choices\":[{\"delta\":{\"content\":\"weighing it\"}}]}\n\n"
            "data: {\"choices\":[{\"delta\":{\"content\":\"</think>\"}}]}\n\ndata: [DONE]\n\n");
  bare.finish("text/event-stream");
  EXPECT_TRUE(bare.anyThinking());
  EXPECT_FALSE(bare.anyContent());
}

TEST(ProviderAddress, LocalAddressesNeedNoKey) {
  struct Case {
    const char* url;
    bool valid, local;
    const char* label;
  };
  const Case cases[] = {
      {"http://localhost:11434/v1", true, true, "localhost:11434"},
      {"http://127.0.0.1:8000/v1", true, true, "127.0.0.1:8000"},
      {"http://[::1]:8000/v1", true, true, "::1:8000"},
      {"https://api.deepseek.com/v1", true, false, "api.deepseek.com"},
      {"HTTPS://user:pw@Example.com:8443/x", true, false, "example.com:8443"},
      {"http://localhost.evil.com/v1", true, false, "localhost.evil.com"},
      {"http://10.0.0.5:8000/v1", true, true, "10.0.0.5:8000"},
      {"http://172.16.1.2/v1", true, true, "172.16.1.2"},
      {"http://172.31.255.255/v1", true, true, "172.31.255.255"},
      {"http://172.32.0.1/v1", true, false, "172.32.0.1"},
      {"http://192.168.1.20:11434/v1", true, true, "192.168.1.20:11434"},
      {"http://192.169.1.20/v1", true, false, "192.169.1.20"},
      {"http://169.254.3.4/v1", true, true, "169.254.3.4"},
      {"http://[fd12:3456::1]:8000/v1", true, true, "fd12:3456::1:8000"},
      {"http://[fe80::1]/v1", true, true, "fe80::1"},
      {"http://[fc::1]/v1", true, false, "fc::1"},
      {"http://[2001:db8::1]/v1", true, false, "2001:db8::1"},
      {"http://gpu-box.local:1234/v1", true, true, "gpu-box.local:1234"},
      {"http://10.0.0.5.evil.com/v1", true, false, "10.0.0.5.evil.com"},
      {"http://127.evil.com/v1", true, false, "127.evil.com"},
      {"http://1.2.3.4/v1", true, false, "1.2.3.4"},
      {"ftp://example.com", false, false, ""},
      {"https:///v1", false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto a = parseProviderAddress(c.url);
    ASSERT_EQ(a.has_value(), c.valid);
    if (!a) continue;
    EXPECT_EQ(a->local, c.local);
    EXPECT_EQ(a->label(), c.label);
  }
  // The trailing slash of the base URL is not doubled.
  EXPECT_EQ(chatCompletionsUrl("https://x.com/v1/"), "https://x.com/v1/chat/completions");
}

TEST(ProviderText, KeyIsRemovedAndLongTextShortened) {
  // The key becomes "***" and the newline a space.
  EXPECT_EQ(scrubProviderText("bad key sk-abcdef123 given\n", "sk-abcdef123"), "bad key *** given ");
  std::string longText(1000, 'x');
  // 1000 characters come back shorter than 420 bytes.
  EXPECT_LT(scrubProviderText(longText, "").size(), 420u);
}

}  // namespace
}  // namespace quillora
