#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillora {

class ActionRegistry;
class ProviderClient;

// The model ids in a provider's GET /models reply ({"data":[{"id":…}]}, or {"models":[…]} with
// "id" or "name"), sorted and without repeats. Nothing when the reply is none of these.
std::optional<std::vector<std::string>> parseModelList(const std::string& body);

// "ai.models": the models the provider serves, asked through `client`.
void registerAiModelsAction(ActionRegistry&, std::shared_ptr<ProviderClient> client);

}  // namespace quillora
