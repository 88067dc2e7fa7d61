/*
 * Exposes the backup service as list, create and restore actions. Each backup is rendered as JSON
 * with an ISO time, and its article count is null when unknown. A BackupError from create or
 * restore is logged to stderr and rethrown as an ActionError whose code and bilingual message are
 * chosen by the error's kind.
 */
#include "actions/backups.h"

#include <iostream>

#include "actions/action_error.h"
#include "actions/registry.h"
#include "backup/backup_copy.h"
#include "backup/backup_names.h"
#include "backup/backup_service.h"

namespace quillora {

namespace {

json toJson(const BackupInfo& b) {
  return {{"id", b.id},
          {"time", isoTime(b.time)},
          {"size", b.size},
          {"articleCount", b.articles ? json(*b.articles) : json(nullptr)}};
}

// CopyFailed breaks out of the switch and shares the generic BACKUP_FAILED text with any kind not
// listed.
ActionError refusal(const BackupError& e) {
  using K = BackupError::Kind;
  switch (e.kind) {
    case K::NotFound:
      return {"NOT_FOUND", {"该备份不存在（旧备份会被自动清理），请刷新列表后重试",
                            "This backup no longer exists (old backups are removed automatically); refresh the list and try again"}};
    case K::Damaged:
      return {"BACKUP_DAMAGED", {"该备份文件已损坏，未执行恢复，当前数据保持不变。请选择其他备份",
                                 "This backup file is damaged and was not restored; your current data is unchanged. Choose another backup"}};
    case K::NotOurs:
      return {"BACKUP_DAMAGED", {"该文件不是澄墨轩的备份，未执行恢复，当前数据保持不变",
                                 "This file is not a Quillora backup and was not restored; your current data is unchanged"}};
    case K::TooNew:
      return {"BACKUP_TOO_NEW", {"该备份来自更新版本的澄墨轩，请先升级本程序再恢复",
                                 "This backup was made by a newer version of Quillora; update the program before restoring it"}};
    case K::SafetyCopyFailed:
      return {"BACKUP_FAILED", {"无法先备份当前数据，因此未执行恢复。请检查数据文件夹的磁盘空间和权限",
                                "The current data could not be backed up first, so nothing was restored. Check free disk space and permissions of the data folder"}};
    // This is the only message that quotes the safety copy's id, because the current data has
    // already been replaced and that copy is the way back.
    case K::MigrateFailed:
      return {"BACKUP_MIGRATE_FAILED",
              {"当前数据已被该备份的数据替换，但未能把它升级到本程序的格式，现在的数据可能无法正常使用。恢复前的数据已另存为备份 " +
                   e.safetyCopyId + "，请在备份列表中恢复它",
               "Your current data was replaced by this backup's, but it could not be brought up to this program's format, so "
               "the data may not work now. Your data from before the restore was saved as backup " +
                   e.safetyCopyId + "; restore it from the backup list"}};
    case K::CopyFailed:
      break;
  }
  return {"BACKUP_FAILED", {"备份操作失败，请检查数据文件夹的磁盘空间和权限后重试",
                            "The backup operation failed; check free disk space and permissions of the data folder and try again"}};
}

}  // namespace

void registerBackupActions(ActionRegistry& r, BackupService& backups) {
  r.add("backups.list", [&backups](ActionContext&, const Params&) {
    json out = json::array();
    // The reply keeps the order in which backups.list returns the backups.
    for (const auto& b : backups.list()) out.push_back(toJson(b));
    return out;
  });
  r.add("backups.create", [&backups](ActionContext&, const Params&) {
    try {
      return toJson(backups.create());
    } catch (const BackupError& e) {
      std::cerr << "[quillora-server] backups.create failed: " << e.what() << "\n";
      // Only BackupError is translated; any other exception passes through unchanged.
      throw refusal(e);
    }
  });
  r.add("backups.restore", [&backups](ActionContext&, const Params& p) {
    std::string id = p.id("id");
    try {
      backups.restore(id);
      // The reply echoes the requested id once the restore has returned.
      return json{{"id", id}};
    } catch (const BackupError& e) {
      std::cerr << "[quillora-server] backups.restore failed: " << e.what() << "\n";
      throw refusal(e);
    }
  });
}

}  // namespace quillora
