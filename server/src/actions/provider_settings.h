#pragma once
#include "ai/provider_address.h"
#include "platform/settings_store.h"

namespace quillora {

// The provider settings, checked before anything is sent so the writer learns what to set.
struct ProviderSettings {
  AppSettings settings;
  ProviderAddress address;
};

// Throws ActionError "AI_NOT_CONFIGURED" naming what is missing.
ProviderSettings providerSettings(const SettingsStore& store);

}  // namespace quillora
