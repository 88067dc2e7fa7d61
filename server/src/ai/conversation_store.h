#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "actions/lang.h"
#include "store/db.h"

namespace quillora {

using json = nlohmann::json;

// A stored conversation with what it is filed under. Only the fields the client reads, plus
// the filing parameters, go out in replies; the row references stay inside the service.
struct ConversationRow {
  std::string id, docId, type, parentId, draftId, timeCreated;
  std::string chapterId, paragraphId, attachmentId;  // empty when not filed under one
  json toJson() const;
};

struct TurnRow {
  std::string id, conversationId;
};

// Throws the user-facing "not found" error (the article first when it is the one missing).
ConversationRow requireConversation(Connection& c, const std::string& docId, const std::string& convId);
// A turn of the article; with a conversation id, also of that conversation.
TurnRow requireTurn(Connection& c, const std::string& docId, const std::string& turnId,
                    const std::optional<std::string>& convId);

json turnJson(Connection& c, const std::string& turnId);
json listTurns(Connection& c, const std::string& convId);

// Answers of one turn, oldest first.
std::size_t answerCount(Connection& c, const std::string& turnId);
bool answerBelongs(Connection& c, const std::string& turnId, const std::string& answerId);
// Adds an answer at the end of the turn's list and makes it the chosen one.
void appendAnswer(Connection& c, const std::string& turnId, const std::string& answerId,
                  const std::string& content, const std::string& thinking);
void updateAnswer(Connection& c, const std::string& answerId, const std::string& content,
                  const std::string& thinking);

namespace errors {
extern const Text kConversation;
extern const Text kTurn;
extern const Text kAnswer;
}  // namespace errors

}  // namespace quillora
