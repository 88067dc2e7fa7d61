#pragma once
#include "store/db.h"

namespace quillora {

// Brings the database file up to the newest schema. Each migration runs once, in order, in
// its own transaction, and PRAGMA user_version records how far a file has come. A file made
// by a newer program is refused rather than misread.
void migrate(Database& db);

// Number of the newest migration this program knows.
int schemaVersion();

// How far the file has come (0 for a new one).
int fileSchemaVersion(Database& db);

}  // namespace quillora
