/*
 * Gathers the stored text that a chat is about and composes it into one labelled, length-limited
 * context. loadReviewMaterial chooses what to read by review type: the whole article, a chapter, a
 * paragraph with the paragraphs before it, or an attachment with the article, plus the article's
 * notes from attachmentBlocks. composeReviewContext spends the character budget in a fixed order:
 * notes first, cut by cutNotes to at most half, then the text under review, then nearby text. It
 * records every cut in a closing list. Lengths are counted in UTF-16 units.
 */
#include "ai/review_context.h"

#include <algorithm>

#include "store/workspace_queries.h"
#include "templates/builtin_templates.h"
#include "text/utf8.h"

namespace quillora {

namespace {

constexpr const char* kBlankLine = "\n\n";
// Separates the major blocks of a context; blank lines separate items within one block.
constexpr const char* kSeparator = "\n\n---\n\n";

// The text of an owner's current version, or of its newest one when none is current.
constexpr const char* kParagraphText =
    "COALESCE((SELECT content FROM paragraph_versions v WHERE v.id = p.current_draft_id AND v.paragraph_id = p.id), "
    "(SELECT content FROM paragraph_versions v WHERE v.paragraph_id = p.id ORDER BY v.time_created DESC, v.rowid DESC LIMIT 1), '')";

std::string join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

// Equal positions keep insertion order through rowid. Empty paragraphs stay as empty strings, and
// a `before` that is not in the chapter returns every paragraph.
std::vector<std::string> chapterParagraphs(Connection& c, const std::string& chapterId, const std::string& before) {
  std::string sql = std::string("SELECT p.id, ") + kParagraphText + " FROM paragraphs p WHERE p.chapter_id=? ORDER BY p.position, p.rowid";
  auto st = c.prepare(sql);
  st.bind(1, chapterId);
  std::vector<std::string> out;
  while (st.step()) {
    if (!before.empty() && st.text(0) == before) break;
    out.push_back(st.text(1));
  }
  return out;
}

namespace {

// Prefers the requested version, then the current draft, then the newest, each only if it belongs
// to this attachment; an unknown attachment gives an empty string.
std::string attachmentText(Connection& c, const std::string& attachmentId, const std::string& versionId) {
  auto st = c.prepare(
      "SELECT COALESCE((SELECT content FROM attachment_versions v WHERE v.id = ? AND v.attachment_id = a.id), "
      "(SELECT content FROM attachment_versions v WHERE v.id = a.current_draft_id AND v.attachment_id = a.id), "
      "(SELECT content FROM attachment_versions v WHERE v.attachment_id = a.id ORDER BY v.time_created DESC, v.rowid DESC LIMIT 1), '') "
      "FROM attachments a WHERE a.id=?");
  st.bind(1, versionId).bind(2, attachmentId);
  return st.step() ? st.text(0) : std::string();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> attachmentBlocks(Connection& c, const std::string& docId,
                                                                  const std::string& skipType, std::string* skippedLabel) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string templateId = requireArticle(c, docId)["templateId"];
  const nlohmann::json* tpl = templateOfArticle(templateId);
  if (!tpl) return out;
  // Template order sets the order of the notes; a slot with no attachment or with empty text adds
  // nothing.
  for (const auto& slot : (*tpl)["attachments"]) {
    const std::string type = slot["type"];
    // Chinese first whatever the user's language: the model reads these, not the user.
    std::string label = slot.contains("contextLabel") ? localizedText(slot["contextLabel"], "zh", "en") : "";
    if (label.empty()) label = type;
    if (type == skipType) {
      // The skipped slot's label is reported even when the article has no attachment of that type.
      if (skippedLabel) *skippedLabel = label;
      continue;
    }
    auto att = findAttachment(c, docId, type);
    if (!att) continue;
    std::string text = attachmentText(c, (*att)["id"], "");
    if (text.empty()) continue;
    out.emplace_back(label, std::move(text));
  }
  return out;
}

namespace {

std::string fullText(Connection& c, const std::string& docId, Lang lang) {
  auto st = c.prepare("SELECT id, title FROM chapters WHERE doc_id=? ORDER BY position, rowid");
  st.bind(1, docId);
  std::vector<std::string> chapters;
  while (st.step()) {
    std::string body = join(chapterParagraphs(c, st.text(0)), kBlankLine);
    // An empty chapter keeps its heading with a placeholder, so the model still sees that the
    // chapter exists.
    if (body.empty()) body = lang == Lang::En ? "(empty)" : "（空）";
    chapters.push_back("# " + st.text(1) + kBlankLine + body);
  }
  return join(chapters, kBlankLine);
}

// Character counts as the page counts them (UTF-16 units).
std::size_t chars(std::string_view s) { return utf8::utf16Length(s); }

// Returns the byte length of the longest prefix at most n16 UTF-16 units long, never splitting a
// code point. Example: "a😀b" with n16 = 2 stops before the emoji, which needs two units, and
// returns 1.
std::size_t byteOffsetOfChar(std::string_view s, std::size_t n16) {
  std::size_t i = 0, count = 0;
  while (i < s.size()) {
    std::size_t j = i;
    char32_t cp = utf8::next(s, j);
    std::size_t w = cp > 0xFFFF ? 2 : 1;
    if (count + w > n16) break;
    count += w;
    i = j;
  }
  return i;
}

std::string omittedBefore(std::size_t n) { return "……（此处省略前面的 " + std::to_string(n) + " 字）……"; }
std::string omittedAfter(std::size_t n) { return "……（此处省略后面的 " + std::to_string(n) + " 字）……"; }

// A text cut to `budget` characters, and how many were left out.
struct Cut {
  std::string text;
  std::size_t left = 0;
};

// Keeps the beginning of `s` within `budget` characters.
Cut keepStart(const std::string& s, std::size_t budget) {
  std::size_t total = chars(s);
  // Example: 10 characters with budget 4 keep the first 4 and report 6 left. The newline and
  // marker come after the cut, so the result is longer than the budget; callers count the returned
  // text.
  if (total <= budget) return {s, 0};
  std::size_t cut = byteOffsetOfChar(s, budget);
  std::size_t left = total - chars(std::string_view(s).substr(0, cut));
  return {s.substr(0, cut) + "\n" + omittedAfter(left), left};
}

// Keeps the end of `s` within `budget` characters.
Cut keepEnd(const std::string& s, std::size_t budget) {
  std::size_t total = chars(s);
  if (total <= budget) return {s, 0};
  // The cut falls at total minus budget: 10 characters with budget 4 cut after character 6, keep
  // the last 4 and report the 6 before them.
  std::size_t cut = byteOffsetOfChar(s, total - budget);
  std::size_t left = chars(std::string_view(s).substr(0, cut));
  return {omittedBefore(left) + "\n" + s.substr(cut), left};
}

std::string chapterTitle(Connection& c, const std::string& chapterId) {
  auto st = c.prepare("SELECT title FROM chapters WHERE id=?");
  st.bind(1, chapterId);
  return st.step() ? st.text(0) : std::string();
}

}  // namespace

ReviewMaterial loadReviewMaterial(Connection& c, const ConversationRow& conv, const std::string& reviewType, Lang lang) {
  ReviewMaterial m;
  if (reviewType == "fulltext") {
    m.kind = ReviewMaterial::Kind::FullText;
    m.main = fullText(c, conv.docId, lang);
  } else if (reviewType == "chapter" && !conv.chapterId.empty()) {
    m.kind = ReviewMaterial::Kind::Chapter;
    m.title = chapterTitle(c, conv.chapterId);
    m.main = join(chapterParagraphs(c, conv.chapterId), kBlankLine);
  } else if (reviewType == "paragraph" && !conv.paragraphId.empty()) {
    m.kind = ReviewMaterial::Kind::Paragraph;
    // A paragraph review reads the conversation's own version, falling back to the current or
    // newest one. The paragraphs before it come from the conversation's chapter.
    m.previous = chapterParagraphs(c, conv.chapterId, conv.paragraphId);
    // The version the conversation belongs to is the text under review.
    auto st = c.prepare(std::string("SELECT COALESCE((SELECT content FROM paragraph_versions WHERE id=? AND paragraph_id=p.id), ") +
                        kParagraphText + ") FROM paragraphs p WHERE p.id=?");
    st.bind(1, conv.draftId).bind(2, conv.paragraphId);
    if (st.step()) m.main = st.text(0);
  } else if (reviewType == "attachment" && !conv.attachmentId.empty()) {
    m.kind = ReviewMaterial::Kind::Single;
    m.main = attachmentText(c, conv.attachmentId, conv.draftId);
    m.article = fullText(c, conv.docId, lang);
    // The note under review is quoted under its own label, in the version the conversation
    // is about; the other notes go along as usual.
    auto st = c.prepare("SELECT type FROM attachments WHERE id=?");
    st.bind(1, conv.attachmentId);
    std::string type = st.step() ? st.text(0) : std::string();
    // The attachment under review is left out of the notes, and its template label becomes the
    // title; a type with no label there falls back to the type itself.
    m.attachments = attachmentBlocks(c, conv.docId, type, &m.title);
    if (m.title.empty()) m.title = type;
    return m;
  } else {
    return m;  // a free question: no stored text goes with it
  }
  m.attachments = attachmentBlocks(c, conv.docId);
  return m;
}

std::vector<std::string> cutNotes(const std::vector<std::pair<std::string, std::string>>& attachments, std::size_t share,
                                  std::vector<std::string>& leftOut) {
  // Only notes longer than their fair part of the share are cut, the longest hardest.
  std::size_t notesShare = share;
  std::vector<std::size_t> order(attachments.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return chars(attachments[a].second) < chars(attachments[b].second);
  });
  std::vector<std::string> notes(attachments.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto& [label, text] = attachments[order[k]];
    // Notes go shortest first, and each may use an equal split of what remains, so a short note's
    // unused part passes to longer ones. Example: share 300, 2-character labels, notes of 50, 100
    // and 400. The first may use 100 and costs 55, leaving 245. The second may use 122 and costs
    // 105, leaving 140. The last keeps 135 characters plus a marker.
    std::size_t fair = notesShare / (order.size() - k);
    // The 3 covers the two brackets and the newline around the label.
    Cut cut = keepStart(text, fair > chars(label) + 3 ? fair - chars(label) - 3 : 0);
    if (cut.left) leftOut.push_back("[" + label + "] 末尾的 " + std::to_string(cut.left) + " 字");
    // Subtraction stops at zero because the marker can push a note's cost past its part.
    notesShare -= std::min(notesShare, chars(cut.text) + chars(label) + 3);
    notes[order[k]] = std::move(cut.text);
  }
  return notes;
}

std::string composeNotes(const std::vector<std::pair<std::string, std::string>>& attachments, std::size_t share,
                         std::vector<std::string>& leftOut) {
  std::vector<std::string> notes = cutNotes(attachments, share, leftOut);
  std::vector<std::string> blocks;
  for (std::size_t i = 0; i < attachments.size(); ++i)
    if (!notes[i].empty()) blocks.push_back("[" + attachments[i].first + "]\n" + notes[i]);
  return join(blocks, kBlankLine);
}

std::string composeReviewContext(const ReviewMaterial& m, std::size_t budget) {
  using Kind = ReviewMaterial::Kind;
  if (m.kind == Kind::None) return {};
  std::vector<std::string> leftOut;  // what the model is told it does not see
  std::size_t left = budget;
  // take never goes below zero, so later stages see 0 rather than a wrapped value.
  auto take = [&](std::size_t n) { left -= std::min(left, n); };

  // The notes first and whole: a review checks the text against them.
  std::vector<std::string> notes = cutNotes(m.attachments, budget / 2, leftOut);
  for (std::size_t i = 0; i < m.attachments.size(); ++i) take(chars(notes[i]) + chars(m.attachments[i].first) + 3);

  // Then the text under review, from its beginning.
  const char* mainLabel = m.kind == Kind::FullText ? "全文" : m.kind == Kind::Chapter ? "章节内容" : m.kind == Kind::Paragraph ? "当前段落" : nullptr;
  // An attachment review is labelled with its title, or with a generic label when it has none.
  std::string head = mainLabel ? std::string("[") + mainLabel + "]\n" : "[" + (m.title.empty() ? std::string("附件") : m.title) + "]\n";
  if (m.kind == Kind::Chapter && !m.title.empty()) head += "# " + m.title + "\n\n";
  Cut main = keepStart(m.main, left > chars(head) ? left - chars(head) : 0);
  if (main.left) leftOut.push_back(head.substr(0, head.find(']') + 1) + " 末尾的 " + std::to_string(main.left) + " 字");
  take(chars(head) + chars(main.text));

  // Then what lies nearest it.
  std::string nearby;
  if (m.kind == Kind::Paragraph && !m.previous.empty()) {
    // The paragraphs before the one under review get whatever budget is left, keeping their end,
    // which lies nearest that paragraph.
    Cut before = keepEnd(join(m.previous, kBlankLine), left);
    if (before.left) leftOut.push_back("[前面段落] 开头的 " + std::to_string(before.left) + " 字（离当前段落较远的部分）");
    nearby = "[前面段落]\n" + before.text;
  } else if (m.kind == Kind::Single && !m.article.empty()) {
    // The article is cut to the remaining budget and keeps its beginning.
    Cut article = keepStart(m.article, left);
    if (article.left) leftOut.push_back("[全文] 末尾的 " + std::to_string(article.left) + " 字");
    nearby = "[全文]\n" + article.text;
  }

  std::vector<std::string> blocks;
  for (std::size_t i = 0; i < m.attachments.size(); ++i)
    if (!notes[i].empty()) blocks.push_back("[" + m.attachments[i].first + "]\n" + notes[i]);
  std::vector<std::string> parts;
  if (!blocks.empty()) parts.push_back(join(blocks, kBlankLine));
  // The text under review comes last, so the model reads it with everything else in mind.
  if (!nearby.empty()) parts.push_back(nearby);
  parts.push_back(head + main.text);
  // The omission list is added only when something was cut; all parts are joined with the block
  // separator.
  if (!leftOut.empty()) parts.push_back("[省略说明]\n为控制长度，以下内容没有发送：" + join(leftOut, "；") + "。");
  return join(parts, kSeparator);
}

}  // namespace quillora
