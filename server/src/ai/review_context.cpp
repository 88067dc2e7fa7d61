#include "ai/review_context.h"

#include <algorithm>

#include "store/workspace_queries.h"
#include "templates/builtin_templates.h"
#include "text/utf8.h"

namespace quillora {

namespace {

constexpr const char* kBlankLine = "\n\n";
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

std::vector<std::string> chapterParagraphs(Connection& c, const std::string& chapterId, const std::string& before = "") {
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

std::string attachmentText(Connection& c, const std::string& attachmentId, const std::string& versionId) {
  auto st = c.prepare(
      "SELECT COALESCE((SELECT content FROM attachment_versions v WHERE v.id = ? AND v.attachment_id = a.id), "
      "(SELECT content FROM attachment_versions v WHERE v.id = a.current_draft_id AND v.attachment_id = a.id), "
      "(SELECT content FROM attachment_versions v WHERE v.attachment_id = a.id ORDER BY v.time_created DESC, v.rowid DESC LIMIT 1), '') "
      "FROM attachments a WHERE a.id=?");
  st.bind(1, versionId).bind(2, attachmentId);
  return st.step() ? st.text(0) : std::string();
}

std::vector<std::pair<std::string, std::string>> attachmentBlocks(Connection& c, const std::string& docId) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string templateId = requireArticle(c, docId)["templateId"];
  const nlohmann::json* tpl = templateOfArticle(templateId);
  if (!tpl) return out;
  for (const auto& slot : (*tpl)["attachments"]) {
    const std::string type = slot["type"];
    auto att = findAttachment(c, docId, type);
    if (!att) continue;
    std::string text = attachmentText(c, (*att)["id"], "");
    if (text.empty()) continue;
    // Chinese first whatever the user's language: the model reads these, not the user.
    std::string label = slot.contains("contextLabel") ? localizedText(slot["contextLabel"], "zh", "en") : "";
    out.emplace_back(label.empty() ? type : label, std::move(text));
  }
  return out;
}

std::string fullText(Connection& c, const std::string& docId, Lang lang) {
  auto st = c.prepare("SELECT id, title FROM chapters WHERE doc_id=? ORDER BY position, rowid");
  st.bind(1, docId);
  std::vector<std::string> chapters;
  while (st.step()) {
    std::string body = join(chapterParagraphs(c, st.text(0)), kBlankLine);
    if (body.empty()) body = lang == Lang::En ? "(empty)" : "（空）";
    chapters.push_back("# " + st.text(1) + kBlankLine + body);
  }
  return join(chapters, kBlankLine);
}

// Character counts as the page counts them (UTF-16 units).
std::size_t chars(std::string_view s) { return utf8::utf16Length(s); }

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

std::string omitted(std::size_t n) { return "……（此处省略 " + std::to_string(n) + " 字）……"; }

// Keeps the beginning of `s` within `budget` characters.
std::string keepStart(const std::string& s, std::size_t budget) {
  std::size_t total = chars(s);
  if (total <= budget) return s;
  std::size_t cut = byteOffsetOfChar(s, budget);
  return s.substr(0, cut) + "\n" + omitted(total - chars(std::string_view(s).substr(0, cut)));
}

// Keeps the end of `s` within `budget` characters.
std::string keepEnd(const std::string& s, std::size_t budget) {
  std::size_t total = chars(s);
  if (total <= budget) return s;
  std::size_t cut = byteOffsetOfChar(s, total - budget);
  return omitted(chars(std::string_view(s).substr(0, cut))) + "\n" + s.substr(cut);
}

}  // namespace

ReviewMaterial loadReviewMaterial(Connection& c, const ConversationRow& conv, const std::string& reviewType, Lang lang) {
  ReviewMaterial m;
  if (reviewType == "fulltext") {
    m.kind = ReviewMaterial::Kind::FullText;
    m.main = fullText(c, conv.docId, lang);
  } else if (reviewType == "chapter" && !conv.chapterId.empty()) {
    m.kind = ReviewMaterial::Kind::Chapter;
    m.main = join(chapterParagraphs(c, conv.chapterId), kBlankLine);
  } else if (reviewType == "paragraph" && !conv.paragraphId.empty()) {
    m.kind = ReviewMaterial::Kind::Paragraph;
    m.previous = chapterParagraphs(c, conv.chapterId, conv.paragraphId);
    // The version the conversation belongs to is the text under review.
    auto st = c.prepare(std::string("SELECT COALESCE((SELECT content FROM paragraph_versions WHERE id=? AND paragraph_id=p.id), ") +
                        kParagraphText + ") FROM paragraphs p WHERE p.id=?");
    st.bind(1, conv.draftId).bind(2, conv.paragraphId);
    if (st.step()) m.main = st.text(0);
  } else if (reviewType == "attachment" && !conv.attachmentId.empty()) {
    m.kind = ReviewMaterial::Kind::Single;
    m.main = attachmentText(c, conv.attachmentId, conv.draftId);
    return m;
  } else {
    return m;  // a free question: no stored text goes with it
  }
  m.attachments = attachmentBlocks(c, conv.docId);
  return m;
}

std::string composeReviewContext(const ReviewMaterial& m, std::size_t budget) {
  using Kind = ReviewMaterial::Kind;
  if (m.kind == Kind::None) return {};
  std::string main = keepStart(m.main, budget);
  if (m.kind == Kind::Single) return main;
  std::size_t left = budget - std::min(budget, chars(main));

  std::size_t notesTotal = 0;
  for (const auto& [label, text] : m.attachments) notesTotal += chars(text) + chars(label) + 3;

  std::string before;
  if (m.kind == Kind::Paragraph && !m.previous.empty()) {
    // The paragraphs just before the one under review matter most; the notes keep a share.
    std::size_t share = left - std::min(notesTotal, left / 4);
    before = keepEnd(join(m.previous, kBlankLine), share);
    left -= std::min(left, chars(before));
  }

  // Notes share what is left; short ones are kept whole, long ones cut at their end.
  std::vector<std::size_t> order(m.attachments.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return chars(m.attachments[a].second) < chars(m.attachments[b].second);
  });
  std::vector<std::string> texts(m.attachments.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    std::size_t fair = left / (order.size() - k);
    const auto& [label, text] = m.attachments[order[k]];
    texts[order[k]] = keepStart(text, fair > chars(label) + 3 ? fair - chars(label) - 3 : 0);
    left -= std::min(left, chars(texts[order[k]]) + chars(label) + 3);
  }
  std::vector<std::string> blocks;
  for (std::size_t i = 0; i < m.attachments.size(); ++i)
    if (!texts[i].empty()) blocks.push_back("[" + m.attachments[i].first + "]\n" + texts[i]);

  std::vector<std::string> parts;
  if (!blocks.empty()) parts.push_back(join(blocks, kBlankLine));
  switch (m.kind) {
    case Kind::FullText: parts.push_back("[全文]\n" + main); break;
    case Kind::Chapter: parts.push_back("[章节内容]\n" + main); break;
    case Kind::Paragraph:
      if (!before.empty()) parts.push_back("[前面段落]\n" + before);
      parts.push_back("[当前段落]\n" + main);
      break;
    default: break;
  }
  return join(parts, kSeparator);
}

}  // namespace quillora
