/*
 * Reads and writes conversations, their turns and each turn's answers through prepared SQL on the
 * given Connection. The require functions look a row up within one article and, when it is
 * missing, check the enclosing article or conversation first, so the error names the outermost
 * thing missing. Turn JSON comes from one turns row plus a separate query for its answers.
 * appendAnswer inserts an answer and then points the turn's current_answer_index at it.
 */
#include "ai/conversation_store.h"

#include "actions/action_error.h"
#include "store/workspace_queries.h"
#include "util/clock.h"

namespace quillora {

namespace errors {
const Text kConversation{"会话", "conversation"};
const Text kTurn{"提问", "question"};
const Text kAnswer{"回答", "answer"};
}  // namespace errors

// draftId and chapterId go out only when set; paragraphId and attachmentId are never written here.
json ConversationRow::toJson() const {
  json j{{"id", id}, {"docId", docId}, {"type", type}, {"parentId", parentId}, {"timeCreated", timeCreated}};
  if (!draftId.empty()) j["draftId"] = draftId;
  if (!chapterId.empty()) j["chapterId"] = chapterId;
  return j;
}

// COALESCE turns null filing columns into empty strings, so an empty field means the conversation
// is not filed under one.
ConversationRow requireConversation(Connection& c, const std::string& docId, const std::string& convId) {
  auto st = c.prepare(
      "SELECT id, doc_id, type, parent_id, draft_id, time_created, COALESCE(chapter_id,''), "
      "COALESCE(paragraph_id,''), COALESCE(attachment_id,'') FROM conversations WHERE id=? AND doc_id=?");
  st.bind(1, convId).bind(2, docId);
  // The article is checked before the conversation error is thrown, so a missing article is
  // reported as such.
  if (!st.step()) {
    requireArticle(c, docId);
    throw errors::notFound(errors::kConversation);
  }
  return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6), st.text(7), st.text(8)};
}

TurnRow requireTurn(Connection& c, const std::string& docId, const std::string& turnId,
                    const std::optional<std::string>& convId) {
  auto st = c.prepare(
      "SELECT t.id, t.conversation_id FROM turns t JOIN conversations cv ON cv.id = t.conversation_id "
      "WHERE t.id=? AND cv.doc_id=?");
  st.bind(1, turnId).bind(2, docId);
  // A turn that exists but belongs to another conversation of the same article is also reported as
  // not found.
  if (!st.step() || (convId && st.text(1) != *convId)) {
    if (convId) requireConversation(c, docId, *convId);
    else requireArticle(c, docId);
    throw errors::notFound(errors::kTurn);
  }
  return {st.text(0), st.text(1)};
}

namespace {

json answersOf(Connection& c, const std::string& turnId) {
  // rowid breaks ties between answers created at the same time, so list positions follow insert
  // order and match current_answer_index.
  auto st = c.prepare("SELECT id, content, thinking FROM answers WHERE turn_id=? ORDER BY time_created, rowid");
  st.bind(1, turnId);
  json out = json::array();
  while (st.step()) out.push_back({{"id", st.text(0)}, {"content", st.text(1)}, {"thinking", st.text(2)}});
  return out;
}

// The column indexes follow kTurnColumns: 0 id, 1 conversation, 2 question, 3 visibility flag, 4
// current index, 5 time.
json turnFromRow(Connection& c, const Stmt& st) {
  json t{{"id", st.text(0)},
         {"conversationId", st.text(1)},
         {"question", {{"content", st.text(2)}, {"questionVisible", st.integer(3) != 0}}},
         {"currentAnswerIndex", st.integer(4)},
         {"timeCreated", st.text(5)}};
  // Each turn costs one more query for its answers.
  t["answers"] = answersOf(c, st.text(0));
  return t;
}

// The trailing space lets callers append a WHERE clause directly.
constexpr const char* kTurnColumns =
    "SELECT id, conversation_id, question, question_visible, current_answer_index, time_created FROM turns ";

}  // namespace

json turnJson(Connection& c, const std::string& turnId) {
  auto st = c.prepare(std::string(kTurnColumns) + "WHERE id=?");
  st.bind(1, turnId);
  if (!st.step()) throw errors::notFound(errors::kTurn);
  return turnFromRow(c, st);
}

json listTurns(Connection& c, const std::string& convId) {
  auto st = c.prepare(std::string(kTurnColumns) + "WHERE conversation_id=? ORDER BY time_created, rowid");
  st.bind(1, convId);
  json out = json::array();
  while (st.step()) out.push_back(turnFromRow(c, st));
  return out;
}

std::size_t answerCount(Connection& c, const std::string& turnId) {
  auto st = c.prepare("SELECT COUNT(*) FROM answers WHERE turn_id=?");
  st.bind(1, turnId);
  // COUNT(*) always yields one row, so the step result is not checked.
  st.step();
  return static_cast<std::size_t>(st.integer(0));
}

bool answerBelongs(Connection& c, const std::string& turnId, const std::string& answerId) {
  auto st = c.prepare("SELECT 1 FROM answers WHERE id=? AND turn_id=?");
  st.bind(1, answerId).bind(2, turnId);
  return st.step();
}

void appendAnswer(Connection& c, const std::string& turnId, const std::string& answerId,
                  const std::string& content, const std::string& thinking) {
  c.prepare("INSERT INTO answers (id, turn_id, content, thinking, time_created) VALUES (?,?,?,?,?)")
      .bind(1, answerId).bind(2, turnId).bind(3, content).bind(4, thinking).bind(5, nowIso()).run();
  // Runs after the insert so the count includes the new answer; with one answer the index becomes
  // 0, with three it becomes 2.
  c.prepare("UPDATE turns SET current_answer_index = (SELECT COUNT(*) - 1 FROM answers WHERE turn_id=?) WHERE id=?")
      .bind(1, turnId).bind(2, turnId).run();
}

void updateAnswer(Connection& c, const std::string& answerId, const std::string& content,
                  const std::string& thinking) {
  // Changes the text only; which answer is current stays as it was.
  c.prepare("UPDATE answers SET content=?, thinking=? WHERE id=?").bind(1, content).bind(2, thinking).bind(3, answerId).run();
}

}  // namespace quillora
