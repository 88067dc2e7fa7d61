#include "app/service_app.h"

#include "actions/ai_chat.h"
#include "actions/backups.h"
#include "actions/document_stream.h"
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
  dataLock_ = std::make_unique<DataFolderLock>(dataDir_);
  settings_->setActiveDataDir(pathToUtf8(dataDir_));
  const auto dbFile = dataDir_ / "quillora.db";
  // Asked before opening: opening the database writes its WAL file.
  const bool changed = changedSinceLastBackup(dbFile, dataDir_ / "backups");
  // SQLite takes its file names as UTF-8 on every system.
  db_ = std::make_unique<Database>(pathToUtf8(dbFile));
  backups_ = std::make_unique<BackupService>(*db_, dataDir_ / "backups");
  // Before a migration the copy of the data as it was must exist first, so a failed one can
  // be undone from it. Otherwise it is made beside the first requests (a consistent copy all
  // the same): its synced writes took most of the start-up time.
  const bool migrating = fileSchemaVersion(*db_) < schemaVersion();
  if (changed && migrating) backups_->createLogged("start-up");
  migrate(*db_);
  backups_->startSchedule(std::chrono::minutes(10), changed && !migrating ? "start-up" : nullptr);
  registerBackupActions(actions_, *backups_);

  registerDocumentActions(actions_);
  registerDocumentLoadAction(actions_);
  registerChapterActions(actions_);
  registerParagraphActions(actions_);
  registerParagraphDraftActions(actions_);
  registerAttachmentActions(actions_);
  registerTemplateActions(actions_);
  registerSettingsActions(actions_);
  registerSearchActions(actions_);
  registerSnapshotActions(actions_);
  registerSearchReplaceAction(actions_);
  registerStatsActions(actions_);
  registerConversationActions(actions_);
  registerTurnActions(actions_);

  ServiceConfig cfg;
  cfg.host = o.host;
  cfg.port = o.port;
  cfg.webRoot = o.webRoot;
  cfg.streamWorkers = o.streamWorkers;
  cfg.connections = o.connections;
  server_ = std::make_unique<ServiceServer>(cfg, *db_, *settings_, actions_);
  stopChats_ = registerAiActions(actions_, *server_);
  server_->markStreaming("ai.chat", {"同时进行的 AI 回答太多，请等其中一个结束后再试",
                                     "Too many AI answers are running at once; wait for one to finish and try again"});
  server_->markStreaming("documents.open", {"同时打开的文章太多，请稍后重试", "Too many articles are being opened at once; try again in a moment"});
  registerDocumentStreamAction(*server_);

  server_->addRawAction("documents.export", [](const HttpRequest&, HttpResponse& res, ActionContext& ctx, const json& body) {
    Params p(body);
    ExportedFile f = exportDocument(ctx.db, p.id("docId"), ctx.lang, parseExportFormat(p.optStr("format")));
    res.headers.set("Content-Disposition", f.disposition);
    res.headers.set("Cache-Control", "no-store");
    res.setContent(std::move(f.body), f.contentType);
  });
}

}  // namespace quillora
