#pragma once

namespace quillora {

class ActionRegistry;
class BackupService;

// backups.list, backups.create and backups.restore over the service's rotating backups.
void registerBackupActions(ActionRegistry& registry, BackupService& backups);

}  // namespace quillora
