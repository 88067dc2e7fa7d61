#pragma once
#include <nlohmann/json.hpp>

#include <string>

#include "store/db.h"

namespace quillora {

using json = nlohmann::json;

// Text typed into a paragraph or an attachment and not saved yet, one per target. The row
// goes with its target (foreign keys cascade), so deleting a paragraph, chapter or article
// leaves nothing behind.
struct SnapshotTarget {
  enum class Kind { Paragraph, Attachment } kind;
  std::string ownerId;  // the paragraph's or the attachment's row id
};

struct SnapshotText {
  std::string content;
  std::string baseVersionId;  // the version the text was typed on; "" when there was none
};

// Stores or replaces the target's snapshot; returns its time.
std::string putSnapshot(Connection& c, const std::string& docId, const SnapshotTarget& target,
                        const SnapshotText& text, const std::string& now);

// True when a snapshot was there.
bool dropSnapshot(Connection& c, const SnapshotTarget& target);

// After a save of `content`: the snapshot holding exactly that text is spent. Newer text
// typed while the save ran stays.
void dropSnapshotSavedAs(Connection& c, const SnapshotTarget& target, const std::string& content);

// The article's snapshots that still hold unsaved text. A snapshot is obsolete when the
// version it was typed on is no longer current and its text is already stored as a version:
// those are removed here, so this is a write.
json takeLiveSnapshots(Connection& c, const std::string& docId);

}  // namespace quillora
