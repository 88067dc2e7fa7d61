#include "app/service_app.h"

#include "actions/ai_chat.h"
#include "actions/export_document.h"
#include "platform/native_path.h"
#include "platform/paths.h"
#include "store/migrations.h"

namespace quillora {

ServiceApp::ServiceApp(AppOptions o) {
  settings_ = std::make_unique<SettingsStore>(o.configDir.empty() ? configDir() : o.configDir);
  dataDir_ = o.dataDir.empty() ? resolveDataDir(settings_->get().dataDir) : o.dataDir;
  dataDir_ = std::filesystem::absolute(dataDir_);
  ensurePrivateDir(dataDir_);
  settings_->setActiveDataDir(pathToUtf8(dataDir_));
  // SQLite takes its file names as UTF-8 on every system.
  db_ = std::make_unique<Database>(pathToUtf8(dataDir_ / "quillora.db"));
  migrate(*db_);

  registerDocumentActions(actions_);
  registerChapterActions(actions_);
  registerParagraphActions(actions_);
  registerParagraphDraftActions(actions_);
  registerAttachmentActions(actions_);
  registerTemplateActions(actions_);
  registerSettingsActions(actions_);
  registerConversationActions(actions_);
  registerTurnActions(actions_);

  ServiceConfig cfg;
  cfg.host = o.host;
  cfg.port = o.port;
  cfg.webRoot = o.webRoot;
  server_ = std::make_unique<ServiceServer>(cfg, *db_, *settings_, actions_);
  stopChats_ = registerAiActions(actions_, *server_);

  server_->addRawAction("documents.export", [](const httplib::Request&, httplib::Response& res, ActionContext& ctx, const json& body) {
    ExportedFile f = exportDocument(ctx.db, Params(body).id("docId"), ctx.lang);
    res.set_header("Content-Disposition", f.disposition);
    res.set_header("Cache-Control", "no-store");
    res.set_content(f.markdown, "text/markdown; charset=utf-8");
  });
}

}  // namespace quillora
