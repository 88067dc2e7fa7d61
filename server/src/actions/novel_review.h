#pragma once
#include <memory>
#include <string>

#include "actions/lang.h"
#include "store/db.h"

namespace quillora {

class ActionRegistry;
class ProviderClient;

// The whole-novel review's chapter passes: "novelReview.plan" (what a run would send),
// "novelReview.readChapter" (one pass, or its stored result) and "novelReview.cancel".
void registerNovelReviewActions(ActionRegistry& actions, std::shared_ptr<ProviderClient> client);

// The final pass's material for the article; refuses while some chapter has no current pass.
std::string novelMaterial(Connection& c, const std::string& docId, std::size_t contextBudget, Lang lang);

}  // namespace quillora
