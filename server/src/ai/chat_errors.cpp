/*
 * Turns failures of an AI provider call into two-language Text messages (Chinese and English) that
 * tell the writer what to check, and prepares provider-supplied text for use inside them.
 * describeProviderFailure picks a message by failure kind and, for HTTP failures, by status; the
 * other functions cover stream error events, answers cut short, empty answers, answers that could
 * not be stored and replies that are not an event stream. withProvider appends the provider's own
 * explanation, which callers pass through scrubProviderText first so the API key is masked and the
 * text is one line of bounded length.
 */
#include "ai/chat_errors.h"

#include "text/utf8.h"

namespace quillora {

namespace {

// A limit in bytes, not characters: longer text is cut at a UTF-8 boundary and "…" is appended, so
// the result can exceed it by the ellipsis's three bytes.
constexpr std::size_t kMaxProviderText = 400;

// Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 1000 ms gives 1, so a
// limit under one second still shows as 1.
std::string seconds(std::chrono::milliseconds ms) {
  auto s = (ms.count() + 999) / 1000;
  return std::to_string(s);
}

// An empty message leaves the text untouched; otherwise it is added in parentheses, with
// full-width brackets in the Chinese text.
Text withProvider(Text t, const std::string& msg) {
  if (msg.empty()) return t;
  t.zh += "（服务商说明：" + msg + "）";
  t.en += " (provider says: " + msg + ")";
  return t;
}

}  // namespace

// Keys shorter than four bytes are not searched for; an empty key would match at every position.
// After each replacement, the search resumes where the "***" was put.
std::string scrubProviderText(std::string text, const std::string& apiKey) {
  if (apiKey.size() >= 4) {
    for (auto pos = text.find(apiKey); pos != std::string::npos; pos = text.find(apiKey, pos)) text.replace(pos, apiKey.size(), "***");
  }
  // Line breaks and tabs become spaces so the provider's text stays on the one line of the
  // message.
  for (char& ch : text)
    if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
  // The cut comes after masking, so a key that straddles the limit is masked whole rather than
  // left half-visible.
  if (text.size() > kMaxProviderText) text = std::string(utf8::cutAtBoundary(text, kMaxProviderText)) + "…";
  // Text that is not valid UTF-8 becomes empty, which withProvider and the stream's error messages
  // treat as no provider message.
  if (!utf8::isValid(text)) return {};
  return text;
}

// Only HTTP status failures carry the provider's message; connection failures name the address
// instead, and the timeout messages quote the configured limits.
Text describeProviderFailure(const ProviderOutcome& o, const std::string& msg, const std::string& address,
                             const ProviderLimits& limits) {
  const std::string status = std::to_string(o.httpStatus);
  switch (o.failure) {
    case ProviderFailure::HttpStatus:
      // Specific statuses are tested before the >= 500 range, and any other status, such as 400 or
      // 422, falls through to the general refusal below.
      if (o.httpStatus == 401 || o.httpStatus == 403)
        return withProvider({"API Key 无效或没有访问权限（HTTP " + status + "），请在设置中检查 API Key",
                             "The API key was refused (HTTP " + status + "); check the API key in the settings"}, msg);
      if (o.httpStatus == 404)
        return withProvider({"找不到模型或接口（HTTP 404），请在设置中检查模型名称和 API 地址",
                             "The model or the address was not found (HTTP 404); check the model and the API address in the settings"}, msg);
      if (o.httpStatus == 429)
        return withProvider({"请求过于频繁或额度已用完（HTTP 429），请稍后重试，或检查服务商账户的余额与限额",
                             "Too many requests or the quota is used up (HTTP 429); try again later or check your provider account"}, msg);
      if (o.httpStatus >= 500)
        return withProvider({"AI 服务暂时不可用（HTTP " + status + "），请稍后重试",
                             "The AI service is unavailable right now (HTTP " + status + "); please try again later"}, msg);
      return withProvider({"AI 服务拒绝了请求（HTTP " + status + "），请检查设置中的模型和 API 地址",
                           "The AI service refused the request (HTTP " + status + "); check the model and API address in the settings"}, msg);
    case ProviderFailure::ConnectRefused:
      return {"无法连接到 AI 服务 " + address + "，请检查 API 地址；使用本地模型时请确认模型服务已启动",
              "Cannot connect to the AI service at " + address + "; check the API address, and for a local model make sure its server is running"};
    case ProviderFailure::ResolveFailed:
      return {"找不到 AI 服务的地址 " + address + "，请检查 API 地址和网络连接",
              "Cannot find the AI service at " + address + "; check the API address and your network connection"};
    case ProviderFailure::ConnectTimeout:
      return {"连接 AI 服务 " + address + " 超时，请检查网络连接或代理设置",
              "Connecting to the AI service at " + address + " timed out; check your network connection or proxy"};
    case ProviderFailure::Tls:
      return {"与 AI 服务 " + address + " 建立安全连接失败，请检查 API 地址（http 或 https）以及系统时间和证书",
              "A secure connection to the AI service at " + address + " failed; check the API address (http or https) and the system clock and certificates"};
    // A firstByte limit of 90000 ms reads as "90 seconds".
    case ProviderFailure::FirstByteTimeout:
      return {"AI 服务在 " + seconds(limits.firstByte) + " 秒内没有响应，请稍后重试",
              "The AI service did not answer within " + seconds(limits.firstByte) + " seconds; please try again later"};
    case ProviderFailure::Stalled:
      return {"AI 服务的回答中断了（" + seconds(limits.stall) + " 秒没有新内容），已保留收到的部分，请重试",
              "The AI service stopped answering (nothing new for " + seconds(limits.stall) + " seconds); what arrived is kept, please try again"};
    case ProviderFailure::Dropped:
      return {"与 AI 服务的连接在回答途中断开，已保留收到的部分，请重试",
              "The connection to the AI service broke off during the answer; what arrived is kept, please try again"};
    // Reached by any other failure value, such as None, Cancelled or Stopped.
    default:
      return {"请求 AI 服务失败，请检查网络和设置后重试", "The request to the AI service failed; check your network and settings and try again"};
  }
}

Text streamErrorText(const std::string& msg) {
  // With no message from the provider, a general text stands in its place.
  if (msg.empty()) return {"AI 服务返回了错误，请稍后重试", "The AI service reported an error; please try again later"};
  return {"AI 服务返回了错误：" + msg, "The AI service reported an error: " + msg};
}

// Assembled as the cause with the provider's reason in parentheses, then the "kept" note when
// partial, then advice that differs by cause. Example: length true, reason "length", partial true
// gives "…output length limit (length). What arrived is kept; ask it to continue, or review a
// smaller part".
Text cutShortText(bool length, const std::string& reason, bool partial) {
  Text t = length ? Text{"AI 服务截断了回答：已达到模型的输出长度上限（" + reason + "）",
                         "The AI service cut the answer short: it reached the model's output length limit (" + reason + ")"}
                  : Text{"AI 服务截断了回答：内容被服务商的内容过滤拦截（" + reason + "）",
                         "The AI service cut the answer short: the provider's content filter stopped it (" + reason + ")"};
  if (partial) {
    t.zh += "。已保留收到的部分";
    t.en += ". What arrived is kept";
  }
  t.zh += length ? "，可以让它“继续”，或缩小审阅范围后重试" : "，可以换个说法或换一个模型后重试";
  t.en += length ? "; ask it to continue, or review a smaller part" : "; try rephrasing or another model";
  return t;
}

// The provider's message, when it is not empty, is appended after either text.
Text emptyAnswerText(bool thought, const std::string& providerMessage) {
  Text t = thought ? Text{"模型只给出了思考过程，没有给出回答，请重试", "The model only thought and gave no answer; please try again"}
                   : Text{"模型没有返回任何内容，请重试或检查设置中的模型", "The model returned nothing; try again or check the model in the settings"};
  return withProvider(t, providerMessage);
}

Text answerNotStoredText() {
  return {"这次回答未能保存到数据文件（磁盘已满或数据文件被占用），重新载入后将看不到它，请检查数据文件夹的磁盘空间后重试",
          "This answer could not be stored in the data file (disk full or the file is busy), so it will be gone after a reload; "
          "check free disk space of the data folder and try again"};
}

Text notAnEventStreamText(const std::string& address) {
  return {"AI 服务 " + address + " 的回复无法识别，请确认 API 地址是 OpenAI 兼容接口（通常以 /v1 结尾）",
          "The reply from the AI service at " + address + " could not be read; make sure the API address is an OpenAI-compatible endpoint (often ending in /v1)"};
}

}  // namespace quillora
