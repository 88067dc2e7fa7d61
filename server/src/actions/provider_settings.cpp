/*
 * Loads the settings once and checks them in order: a model is set, the address parses, and a key
 * is set unless the address is local. The first failure is thrown as AI_NOT_CONFIGURED with a
 * message saying what to set.
 */
#include "actions/provider_settings.h"

#include "actions/action_error.h"

namespace quillora {

namespace {
ActionError notConfigured(Text why) { return ActionError("AI_NOT_CONFIGURED", std::move(why)); }
}  // namespace

ProviderSettings providerSettings(const SettingsStore& store) {
  ProviderSettings p{store.get(), {}};
  if (p.settings.model.empty())
    throw notConfigured({"还没有设置 AI 模型，请在设置的 AI 接口中选择或填写模型",
                         "No AI model is set; choose or type one under the AI interface in the settings"});
  auto address = parseProviderAddress(p.settings.apiBaseUrl);
  if (!address)
    throw notConfigured({"还没有设置有效的 API 地址，请在设置的 AI 接口中填写以 http:// 或 https:// 开头的地址",
                         "No valid API address is set; enter one starting with http:// or https:// under the AI interface in the settings"});
  // A local address may be used without an API key; any other address needs one.
  if (p.settings.apiKey.empty() && !address->local)
    throw notConfigured({"还没有填写 API Key，请在设置的 AI 接口中填写服务商提供的 API Key",
                         "No API key is set; enter the key from your AI provider under the AI interface in the settings"});
  p.address = *address;
  return p;
}

}  // namespace quillora
