#pragma once
#include <functional>
#include <string>
#include <unordered_map>

#include "actions/lang.h"
#include "actions/params.h"

namespace quillora {

class Database;
class SettingsStore;

// What every action handler may use.
struct ActionContext {
  Database& db;
  SettingsStore& settings;
  Lang lang;
};

// A handler validates its parameters, does its work in one transaction and returns the reply
// `data`, or throws ActionError.
using ActionHandler = std::function<json(ActionContext&, const Params&)>;

class ActionRegistry {
 public:
  void add(std::string name, ActionHandler h) { handlers_[std::move(name)] = std::move(h); }
  const ActionHandler* find(const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string, ActionHandler> handlers_;
};

// One registration function per resource file.
void registerDocumentActions(ActionRegistry&);
void registerDocumentLoadAction(ActionRegistry&);
void registerChapterActions(ActionRegistry&);
void registerParagraphActions(ActionRegistry&);
void registerParagraphDraftActions(ActionRegistry&);
void registerAttachmentActions(ActionRegistry&);
void registerTemplateActions(ActionRegistry&);
void registerSettingsActions(ActionRegistry&);
void registerSearchActions(ActionRegistry&);
void registerSnapshotActions(ActionRegistry&);
void registerSearchReplaceAction(ActionRegistry&);
void registerStatsActions(ActionRegistry&);

}  // namespace quillora
