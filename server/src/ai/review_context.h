#pragma once
#include <string>
#include <utility>
#include <vector>

#include "actions/lang.h"
#include "ai/conversation_store.h"
#include "store/db.h"

namespace quillora {

// The stored text a chat is about, gathered by what the editor shows (`reviewType`) and what
// the conversation is filed under. Composed into one text with the same labels and order as
// the editor's own review context.
struct ReviewMaterial {
  enum class Kind { None, FullText, Chapter, Paragraph, Single };
  Kind kind = Kind::None;
  std::vector<std::pair<std::string, std::string>> attachments;  // label, text; template order
  std::string main;                     // the full text, the chapter, the paragraph, or the single text
  std::vector<std::string> previous;    // paragraphs before the one under review, in order
};

ReviewMaterial loadReviewMaterial(Connection& c, const ConversationRow& conv, const std::string& reviewType, Lang lang);

// Joins the material as the editor does. When it is longer than `budget` characters, text far
// from the one under review goes first: earlier paragraphs from their beginning, notes from
// their end, and the text under review last, at its end; a marker shows each cut.
std::string composeReviewContext(const ReviewMaterial& m, std::size_t budget);

}  // namespace quillora
