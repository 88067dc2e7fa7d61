#pragma once
#include <optional>
#include <string>

#include "backup/backup_rotation.h"

namespace quillora {

// A backup's id is its UTC start time to the millisecond ("20261216T080000123Z"); its file is
// the id followed by kBackupExtension. Ids are only ever read back from this form, so an id
// can never name anything outside the backups folder.
inline constexpr const char* kBackupExtension = ".sqlite3";

std::string backupIdFor(BackupTime time);
// The time an id stands for; none when the text is not an id of this form.
std::optional<BackupTime> parseBackupId(const std::string& id);
// ISO 8601 form of a backup time, as every other time of the service.
std::string isoTime(BackupTime time);

}  // namespace quillora
