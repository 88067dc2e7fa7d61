#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace quillora {

using json = nlohmann::json;

// Lookups that several actions share. The require* functions throw the user-facing
// "not found" error, which also covers an id that belongs to another article.
json requireArticle(Connection& c, const std::string& docId);
json requireChapter(Connection& c, const std::string& docId, const std::string& chapterId);
json requireParagraph(Connection& c, const std::string& docId, const std::string& chapterId,
                      const std::string& paragraphId);
std::optional<json> findAttachment(Connection& c, const std::string& docId, const std::string& type);
json requireAttachment(Connection& c, const std::string& docId, const std::string& type);

// Marks the article as changed now, which moves it to the front of the article list.
void touchArticle(Connection& c, const std::string& docId, const std::string& now);

// Puts the children of a parent in the given order. The order must name every child exactly
// once; anything else is refused, since the client may hold a stale list.
void reorderRows(Connection& c, const char* table, const char* parentCol, const std::string& parentId,
                 const std::vector<std::string>& order, const char* paramName);

// The version history of a paragraph or an attachment. Both share one shape; `owner` is the
// id of the paragraph or attachment row.
struct VersionTable {
  const char* versions;  // table holding the versions
  const char* ownerCol;  // its column naming the owner
  const char* owners;    // table holding the owner with its current_draft_id
};
extern const VersionTable kParagraphVersions;
extern const VersionTable kAttachmentVersions;

// Newest first; with a limit, the newest `limit` plus the current one appended last when it is
// not among them.
json listVersions(Connection& c, const VersionTable& t, const std::string& owner,
                  const std::string& currentId, std::optional<long long> limit);
// Adds a version and makes it current.
json createVersion(Connection& c, const VersionTable& t, const std::string& owner,
                   const std::string& content, const std::string& now);
// Deletes a version; when it was current, the newest remaining one becomes current (or none).
// Returns false when the version does not belong to the owner.
bool deleteVersion(Connection& c, const VersionTable& t, const std::string& owner,
                   const std::string& versionId, const std::string& now);
bool versionBelongs(Connection& c, const VersionTable& t, const std::string& owner,
                    const std::string& versionId);
// The owner's current version id ("" when it has none), as stored now.
std::string currentVersionId(Connection& c, const VersionTable& t, const std::string& owner);
std::string currentContent(Connection& c, const VersionTable& t, const std::string& owner,
                           const std::string& currentId);

}  // namespace quillora
