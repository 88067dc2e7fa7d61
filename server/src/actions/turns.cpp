/*
 * Serves four actions on the turns of a conversation: listing them, reading one, creating one, and
 * choosing which answer a turn shows. Each action checks, inside its database call, that the
 * conversation or turn belongs to the given document before it touches anything. Every action
 * except the list replies with turnJson for the turn involved.
 */
#include "actions/action_error.h"
#include "actions/ai_chat.h"
#include "actions/registry.h"
#include "ai/conversation_store.h"
#include "store/db.h"
#include "text/utf8.h"
#include "util/clock.h"
#include "util/ids.h"

namespace quillora {

namespace {
// The input box takes 50000 characters; leave room for a question written elsewhere.
constexpr std::size_t kMaxQuestionChars = 100000;
}  // namespace

void registerTurnActions(ActionRegistry& r) {
  r.add("turns.list", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string convId = p.id("convId");
    return ctx.db.read([&](Connection& c) {
      // The conversation is checked against docId first, so an unknown conversation fails instead
      // of returning an empty list.
      requireConversation(c, docId, convId);
      return listTurns(c, convId);
    });
  });

  r.add("turns.get", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string turnId = p.id("turnId");
    std::optional<std::string> convId = p.optStr("convId");
    // An empty convId counts as absent, so requireTurn then checks the turn only against the
    // document.
    if (convId && convId->empty()) convId.reset();
    return ctx.db.read([&](Connection& c) {
      requireTurn(c, docId, turnId, convId);
      return turnJson(c, turnId);
    });
  });

  r.add("turns.create", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string convId = p.id("convId");
    // An absent question is stored as an empty string.
    std::string question = p.optStr("question").value_or("");
    // The length is counted in UTF-16 units, so a character outside the Basic Multilingual Plane
    // counts as two.
    if (utf8::utf16Length(question) > kMaxQuestionChars) throw errors::tooLong("question", kMaxQuestionChars);
    // Visibility defaults to true and is stored as 1 or 0.
    bool visible = p.optBool("questionVisible").value_or(true);
    return ctx.db.write([&](Connection& c) {
      requireConversation(c, docId, convId);
      std::string id = newId();
      c.prepare("INSERT INTO turns (id, conversation_id, question, question_visible, time_created) VALUES (?,?,?,?,?)")
          .bind(1, id).bind(2, convId).bind(3, question).bind(4, visible ? 1 : 0).bind(5, nowIso()).run();
      // The new row is read back in the same transaction, so the reply shows exactly what was
      // inserted.
      return turnJson(c, id);
    });
  });

  r.add("turns.selectAnswer", [](ActionContext& ctx, const Params& p) {
    std::string docId = p.id("docId");
    std::string turnId = p.id("turnId");
    std::optional<std::string> convId = p.optStr("convId");
    if (convId && convId->empty()) convId.reset();
    if (!p.has("answerIndex")) throw errors::missingParam("answerIndex");
    const json& v = p.raw().at("answerIndex");
    // Only a JSON integer is accepted; 1.0 arrives as a float and is refused.
    if (!v.is_number_integer()) throw errors::wrongType("answerIndex", "整数", "an integer");
    long long index = v.get<long long>();
    return ctx.db.write([&](Connection& c) {
      requireTurn(c, docId, turnId, convId);
      // The count is read in the same write as the update, so the bound check and the change see
      // the same answers.
      long long count = static_cast<long long>(answerCount(c, turnId));
      // Valid indexes run from 0 to count-1: with 3 answers, 0 to 2 pass and 3 fails, and a turn
      // with no answers refuses every index.
      if (index < 0 || index >= count)
        throw errors::invalidParam("answerIndex", {"这个提问只有 " + std::to_string(count) + " 个回答",
                                                   "this question has " + std::to_string(count) + " answers"});
      c.prepare("UPDATE turns SET current_answer_index=? WHERE id=?").bind(1, index).bind(2, turnId).run();
      return turnJson(c, turnId);
    });
  });
}

}  // namespace quillora
