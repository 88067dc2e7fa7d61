#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "actions/registry.h"
#include "backup/backup_service.h"
#include "http/service_server.h"
#include "platform/data_folder_lock.h"
#include "platform/settings_store.h"
#include "store/db.h"

namespace quillora {

struct AppOptions {
  std::string host = "127.0.0.1";
  int port = 8420;  // 0 picks a free port (tests)
  std::filesystem::path webRoot;
  std::filesystem::path configDir;
  std::filesystem::path dataDir;  // empty: resolved from the environment and the settings
  std::size_t streamWorkers = ServiceConfig{}.streamWorkers;
  ConnectionLimits connections;
};

// Everything the service is made of, wired together: settings, the database in the data
// folder, every action and the HTTP server. Throws DataFolderInUse when another service keeps
// the data folder.
class ServiceApp {
 public:
  explicit ServiceApp(AppOptions options);

  // Binds the port; returns the bound port, or -1.
  int bind() { return server_->bind(); }
  bool serve() { return server_->serve(); }
  // Running chat streams are stopped too: serving ends only when every request has.
  void stop() {
    server_->stop();
    if (stopChats_) stopChats_();
  }

  Database& db() { return *db_; }
  SettingsStore& settings() { return *settings_; }
  ServiceServer& server() { return *server_; }
  BackupService& backups() { return *backups_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
  std::unique_ptr<SettingsStore> settings_;
  std::filesystem::path dataDir_;
  // Taken before the database is opened and let go after it is closed (members end in reverse).
  std::unique_ptr<DataFolderLock> dataLock_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<BackupService> backups_;
  ActionRegistry actions_;
  std::unique_ptr<ServiceServer> server_;
  std::function<void()> stopChats_;
};

}  // namespace quillora
