#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>

#include "store/db.h"
#include "store/workspace_queries.h"

namespace quillora {

using json = nlohmann::json;

// The lists of an article's parts, shared by the per-item list actions and the whole-article
// load so both give records of exactly the same shape. Each is one set-based query.
json listChapters(Connection& c, const std::string& docId);
json listParagraphs(Connection& c, const std::string& chapterId);
json listAttachments(Connection& c, const std::string& docId);

// Every paragraph of the article, grouped by chapter id and in chapter order; a chapter
// without paragraphs gets an empty list.
json paragraphsByChapter(Connection& c, const std::string& docId, const json& chapters);

// The first page of versions of every paragraph or attachment of an article, keyed by owner
// id: the same window as listVersions with `limit` (the newest `limit`, then the current one
// when it is older). Owners without versions have no entry.
std::unordered_map<std::string, json> firstVersionPages(Connection& c, const VersionTable& t,
                                                        const std::string& docId, long long limit);

// The current version of every paragraph or attachment of an article, keyed by owner id, with
// how many versions each owner has. Owners without a current version have no entry in
// `current` but are counted (0) in `counts`.
struct CurrentVersions {
  std::unordered_map<std::string, json> current;
  std::unordered_map<std::string, long long> counts;
};
CurrentVersions currentVersions(Connection& c, const VersionTable& t, const std::string& docId);

}  // namespace quillora
