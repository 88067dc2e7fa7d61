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

// Whether a reply may be given again while the stored data has not changed: only for reads
// whose reply follows from their parameters and the stored data alone (no clock, no
// settings).
enum class ReplyReuse { Never, WhileDataUnchanged };

class ActionRegistry {
 public:
  void add(std::string name, ActionHandler h, ReplyReuse reuse = ReplyReuse::Never) {
    handlers_[std::move(name)] = Entry{std::move(h), reuse};
  }
  const ActionHandler* find(const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second.handler;
  }
  bool reusable(const std::string& name) const {
    auto it = handlers_.find(name);
    return it != handlers_.end() && it->second.reuse == ReplyReuse::WhileDataUnchanged;
  }

 private:
  struct Entry {
    ActionHandler handler;
    ReplyReuse reuse;
  };
  std::unordered_map<std::string, Entry> handlers_;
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
