/*
 * Lists the models an AI provider serves. The ai.models action settles which address and key to
 * use, then asks the provider's /models endpoint through the shared client with short time limits.
 * Any failure is turned into an AI_MODELS_FAILED refusal. The reply body goes to parseModelList,
 * which accepts two reply shapes and returns the ids sorted and without repeats.
 */
#include "actions/ai_models.h"

#include <algorithm>
#include <iostream>

#include "actions/action_error.h"
#include "actions/registry.h"
#include "ai/chat_errors.h"
#include "ai/completion_stream.h"
#include "ai/provider_address.h"
#include "ai/provider_client.h"
#include "platform/settings_store.h"

namespace quillora {

namespace {

// A model list is small and the writer waits for it with the settings open.
ProviderLimits listLimits() {
  ProviderLimits l;
  l.connect = std::chrono::seconds(10);
  l.firstByte = std::chrono::seconds(20);
  l.stall = std::chrono::seconds(20);
  return l;
}

std::string modelsUrl(std::string baseUrl) {
  while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
  return baseUrl + "/models";
}

ActionError modelsFailed(Text why) { return ActionError("AI_MODELS_FAILED", std::move(why)); }

}  // namespace

std::optional<std::vector<std::string>> parseModelList(const std::string& body) {
  // With exceptions turned off, bad JSON yields a discarded value, which is not an object, so the
  // caller gets nothing instead of an exception.
  json j = json::parse(body, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const json* list = nullptr;
  // "data" wins when both "data" and "models" are arrays.
  if (j.contains("data") && j["data"].is_array()) list = &j["data"];
  else if (j.contains("models") && j["models"].is_array()) list = &j["models"];
  if (!list) return std::nullopt;
  std::vector<std::string> ids;
  for (const json& m : *list) {
    std::string id;
    // An entry that is neither a string nor an object with a string id or name leaves id empty and
    // is skipped below. {"id":"models/alpha"} yields "alpha".
    if (m.is_string()) id = m.get<std::string>();
    else if (m.is_object() && m.contains("id") && m["id"].is_string()) id = m["id"].get<std::string>();
    else if (m.is_object() && m.contains("name") && m["name"].is_string()) id = m["name"].get<std::string>();
    // Some gateways prefix ids with "models/"; the chat call wants the bare id.
    if (id.rfind("models/", 0) == 0) id.erase(0, 7);
    // Ids longer than 200 bytes are dropped along with empty ones.
    if (!id.empty() && id.size() <= 200) ids.push_back(std::move(id));
  }
  // unique only merges adjacent equal ids, so sorting first is what removes every repeat. A list
  // with no usable entries still returns an empty vector, not nothing.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

void registerAiModelsAction(ActionRegistry& actions, std::shared_ptr<ProviderClient> client) {
  // The page may ask about an address it has not saved yet. The stored key goes only to the
  // stored address; another address gets the key the page sends, or none.
  actions.add("ai.models", [client](ActionContext& ctx, const Params& p) {
    AppSettings s = ctx.settings.get();
    std::string baseUrl = p.optStr("apiBaseUrl").value_or(s.apiBaseUrl);
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    std::string stored = s.apiBaseUrl;
    while (!stored.empty() && stored.back() == '/') stored.pop_back();
    auto address = parseProviderAddress(baseUrl);
    if (!address)
      throw errors::invalidParam("apiBaseUrl", {"应以 http:// 或 https:// 开头", "must start with http:// or https://"});
    std::string key = p.optStr("apiKey").value_or("");
    if (key.empty() && baseUrl == stored) key = s.apiKey;
    // A key containing CR or LF is refused before any request is built with it.
    if (key.find_first_of("\r\n") != std::string::npos) throw errors::invalidParam("apiKey", {"格式无效", "is not valid"});

    const ProviderLimits limits = listLimits();
    std::string body;
    ProviderOutcome out = client->get(modelsUrl(baseUrl), key, limits, body);
    if (out.failure != ProviderFailure::None) {
      std::cerr << "[quillora-server] ai.models via " << address->label() << ": failed";
      if (out.httpStatus) std::cerr << " (HTTP " << out.httpStatus << ")";
      if (!out.detail.empty()) std::cerr << ": " << out.detail;
      std::cerr << "\n";
      // Only an HTTP-status failure carries a provider error body worth showing, and that body is
      // first passed through scrubProviderText together with the key.
      std::string message = out.failure == ProviderFailure::HttpStatus ? scrubProviderText(providerErrorMessage(out.errorBody), key) : "";
      // A 3xx reply gets its own message, telling the user to enter the final address because the
      // redirect was not followed.
      if (out.failure == ProviderFailure::HttpStatus && out.httpStatus >= 300 && out.httpStatus < 400)
        throw modelsFailed({"AI 服务要求跳转到别的地址（HTTP " + std::to_string(out.httpStatus) + "），为保护 API Key 未跟随，请填写最终的 API 地址",
                            "The AI service redirected elsewhere (HTTP " + std::to_string(out.httpStatus) +
                                "); to protect the API key it was not followed, enter the final API address"});
      throw modelsFailed(describeProviderFailure(out, message, address->label(), limits));
    }
    auto models = parseModelList(body);
    // A body that parses but has neither list shape refuses the request. An empty list still
    // succeeds.
    if (!models)
      throw modelsFailed({"AI 服务 " + address->label() + " 没有给出模型列表，请直接填写模型名称",
                          "The AI service at " + address->label() + " gave no model list; type the model name instead"});
    return json{{"models", *models}};
  });
}

}  // namespace quillora
