#include "app/service_app.h"

#include "actions/ai_chat.h"
#include "actions/backups.h"
#include "actions/export_document.h"
#include "platform/paths.h"
#include "store/migrations.h"

namespace quillora {

ServiceApp::ServiceApp(AppOptions o) {
  settings_ = std::make_unique<SettingsStore>(o.configDir.empty() ? configDir() : o.configDir);
  dataDir_ = o.dataDir.empty() ? resolveDataDir(settings_->get().dataDir) : o.dataDir;
  dataDir_ = std::filesystem::absolute(dataDir_);
  ensurePrivateDir(dataDir_);
  settings_->setActiveDataDir(dataDir_.string());
  const auto dbFile = dataDir_ / "quillora.db";
  // Asked before opening: opening the database writes its WAL file.
  const bool changed = changedSinceLastBackup(dbFile, dataDir_ / "backups");
  // SQLite takes UTF-8 names; string() would be the ANSI code page on Windows.
  const std::u8string dbName = dbFile.u8string();
  db_ = std::make_unique<Database>(std::string(dbName.begin(), dbName.end()));
  backups_ = std::make_unique<BackupService>(*db_, dataDir_ / "backups");
  if (changed) backups_->createLogged("start-up");
  migrate(*db_);
  backups_->startSchedule(std::chrono::minutes(10));
  registerBackupActions(actions_, *backups_);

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
    Params p(body);
    ExportedFile f = exportDocument(ctx.db, p.id("docId"), ctx.lang, parseExportFormat(p.optStr("format")));
    res.set_header("Content-Disposition", f.disposition);
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(f.body), f.contentType);
  });
}

}  // namespace quillora
