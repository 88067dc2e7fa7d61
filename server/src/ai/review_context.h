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
  std::string main;                     // the full text, the chapter, the paragraph, or the attachment (Single)
  std::string title;                    // the chapter's title (Chapter), the attachment's label (Single)
  std::vector<std::string> previous;    // paragraphs before the one under review, in order
  std::string article;                  // the full text, which an attachment is checked against (Single)
};

// The current text of each paragraph of a chapter, in order; with `before`, only those before
// that paragraph.
std::vector<std::string> chapterParagraphs(Connection& c, const std::string& chapterId, const std::string& before = "");

// The notes of the article with their labels, in template order. The note of type `skipType`
// is left out, and its label is put in `skippedLabel`.
std::vector<std::pair<std::string, std::string>> attachmentBlocks(Connection& c, const std::string& docId,
                                                                  const std::string& skipType = "",
                                                                  std::string* skippedLabel = nullptr);

// The notes cut to share `share` characters between them (labels and their brackets count):
// each keeps its beginning, only those longer than their fair part are cut. What was cut is
// added to `leftOut`. Returns the texts in the order given.
std::vector<std::string> cutNotes(const std::vector<std::pair<std::string, std::string>>& attachments, std::size_t share,
                                  std::vector<std::string>& leftOut);
// The cut notes as labelled blocks ("[label]\ntext"), blank lines between.
std::string composeNotes(const std::vector<std::pair<std::string, std::string>>& attachments, std::size_t share,
                         std::vector<std::string>& leftOut);

ReviewMaterial loadReviewMaterial(Connection& c, const ConversationRow& conv, const std::string& reviewType, Lang lang);

// Joins the material into labelled blocks: the writer's notes (the other notes, for an
// attachment review) first, then the text. When it is longer than `budget` characters, the
// notes stay whole (up to half the budget), then the text under review, then the text nearest
// it (the paragraphs just before a paragraph; the beginning of the article an attachment is
// checked against). A marker shows each cut and on which side text is missing, and a closing
// "[省略说明]" block lists what was left out.
std::string composeReviewContext(const ReviewMaterial& m, std::size_t budget);

}  // namespace quillora
