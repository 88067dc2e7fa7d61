#pragma once
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "store/db.h"

namespace quillora {

using json = nlohmann::json;

// The schema of the whole-novel review's cache: one result per chapter part, valid while the
// part's text digest and the prompt version are the ones it was made with.
const char* chapterPassMigration();

struct PassKey {
  std::string chapterId;
  int part = 0;
  std::string digest;
  std::string promptVersion;
};

std::optional<json> findPass(Connection& c, const std::string& docId, const PassKey& key);
// Every stored result of the article under `promptVersion`, by (chapter id, part), with its digest.
std::map<std::pair<std::string, int>, std::pair<std::string, json>> passesOf(Connection& c, const std::string& docId,
                                                                             const std::string& promptVersion);
// Keeps `result` as the part's one pass (an older pass of the same part goes).
void storePass(Connection& c, const std::string& docId, const PassKey& key, const json& result);

}  // namespace quillora
