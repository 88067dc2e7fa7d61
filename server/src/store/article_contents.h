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
// The same for the paragraphs of one chapter.
CurrentVersions currentParagraphVersionsOfChapter(Connection& c, const std::string& chapterId);

// The first page the editor shows of every version history; the same as its per-item `limit`
// request, so a later reload of one item gives the same list.
constexpr long long kFirstPageVersions = 6;

// The boot reply's shape of version data, shared by the whole-article reply and its streamed
// form. Of each paragraph in `paragraphs` (records of listParagraphs): its current version as
// a one-item list (empty without one) in `drafts`, and its number of versions in `counts`.
void addCurrentDrafts(const json& paragraphs, CurrentVersions& versions, json& drafts, json& counts);
// The first page (`limit`) of versions of each attachment in `attachments`, keyed by its type.
json attachmentDraftsByType(Connection& c, const std::string& docId, const json& attachments, long long limit);

}  // namespace quillora
