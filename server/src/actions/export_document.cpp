/*
 * Builds an article as a Markdown, Word or EPUB file. exportDocument reads, in one db.read, the
 * title, the description, the current text of each attachment and the current text of each
 * paragraph into an ExportArticle. It then passes that article and labels in the user's language
 * to the writer for the format. The Word and EPUB writers also get the book's language, judged
 * from its own text. parseExportFormat turns the request parameter into the format.
 */
#include "actions/export_document.h"

#include <unordered_map>

#include "actions/action_error.h"
#include "store/db.h"
#include "store/workspace_queries.h"
#include "templates/builtin_templates.h"
#include "text/docx_export.h"
#include "text/epub_export.h"
#include "text/export_file_name.h"
#include "text/markdown_export.h"
#include "text/text_language.h"
#include "util/clock.h"

namespace quillora {

namespace {

// The language of the book itself, from its title and the start of its text; the labels the
// export adds follow the user's language instead.
std::string bookLanguage(const ExportArticle& a) {
  // The sample grows paragraph by paragraph, with no separator between them, until it passes 64
  // KiB. A long book's language is therefore judged from its beginning; the check follows each
  // append, so the sample can pass the bound by one paragraph.
  std::string sample = a.title + "\n" + a.description + "\n";
  for (const auto& ch : a.chapters) {
    for (const auto& p : ch.paragraphs) {
      sample += p;
      if (sample.size() > 64 * 1024) return textLanguage(sample);
    }
  }
  return textLanguage(sample);
}

ExportLabels labelsFor(Lang lang) {
  ExportLabels labels;
  // Only English replaces the labels; any other language keeps the defaults of ExportLabels.
  if (lang == Lang::En) {
    labels.attachmentPrefix = "Attachment: ";
    labels.contents = "Contents";
    labels.untitled = "Untitled";
    labels.untitledChapterBefore = "Chapter ";
    labels.untitledChapterAfter = "";
  }
  return labels;
}

}  // namespace

ExportFormat parseExportFormat(const std::optional<std::string>& format) {
  // An absent format and "md" both give Markdown; any other value besides "docx" and "epub" is
  // refused.
  if (!format || *format == "md") return ExportFormat::Markdown;
  if (*format == "docx") return ExportFormat::Docx;
  if (*format == "epub") return ExportFormat::Epub;
  throw errors::invalidParam("format", {"应为 md、docx 或 epub", "must be md, docx or epub"});
}

ExportedFile exportDocument(Database& db, const std::string& docId, Lang lang, ExportFormat format) {
  ExportArticle article = db.read([&](Connection& c) {
    ExportArticle a;
    json doc = requireArticle(c, docId);
    a.title = doc["title"];
    a.description = doc["description"];

    // Attachments in the template's slot order under the slot's name; any others after them.
    std::unordered_map<std::string, std::string> texts;
    std::vector<std::string> order;
    // With the LEFT JOIN, an attachment whose current version is missing, or belongs to another
    // attachment, still appears, with empty text.
    auto att = c.prepare(
        "SELECT a.type, COALESCE(v.content, '') FROM attachments a "
        "LEFT JOIN attachment_versions v ON v.id = a.current_draft_id AND v.attachment_id = a.id "
        "WHERE a.doc_id=? ORDER BY a.time_created, a.rowid");
    att.bind(1, docId);
    while (att.step()) {
      // order keeps each attachment's type in creation order, while texts is keyed by type.
      order.push_back(att.text(0));
      texts[att.text(0)] = att.text(1);
    }
    // Each slot that has a text is emitted under the slot's name in the user's language and then
    // erased. The loop after this one therefore adds only types that no slot claimed, titled with
    // the type itself, in creation order.
    if (const json* tpl = templateOfArticle(doc["templateId"])) {
      for (const auto& slot : (*tpl)["attachments"]) {
        auto it = texts.find(slot["type"]);
        if (it == texts.end()) continue;
        a.attachments.push_back({lang == Lang::En ? localizedText(slot["name"], "en", "zh") : localizedText(slot["name"], "zh", "en"), it->second});
        texts.erase(it);
      }
    }
    for (const auto& type : order)
      if (auto it = texts.find(type); it != texts.end()) a.attachments.push_back({type, it->second});

    // One pass over all paragraphs of the article, in chapter then paragraph order.
    auto rows = c.prepare(
        "SELECT ch.id, ch.title, COALESCE(v.content, ''), p.id IS NOT NULL FROM chapters ch "
        "LEFT JOIN paragraphs p ON p.chapter_id = ch.id "
        "LEFT JOIN paragraph_versions v ON v.id = p.current_draft_id AND v.paragraph_id = p.id "
        "WHERE ch.doc_id=? ORDER BY ch.position, ch.rowid, p.position, p.rowid");
    rows.bind(1, docId);
    std::string lastChapter;
    while (rows.step()) {
      // Rows come sorted by chapter, so each chapter's paragraphs are contiguous and a change of
      // chapter id starts a new entry.
      if (a.chapters.empty() || rows.text(0) != lastChapter) {
        lastChapter = rows.text(0);
        a.chapters.push_back({rows.text(1), {}});
      }
      if (rows.integer(3)) a.chapters.back().paragraphs.push_back(rows.text(2));
    }
    return a;
  });

  const ExportLabels labels = labelsFor(lang);
  switch (format) {
    case ExportFormat::Docx:
      return {exportDocx(article, labels, bookLanguage(article)),
              "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
              exportDisposition(article.title, "docx")};
    case ExportFormat::Epub: {
      // "dcterms:modified" wants whole seconds.
      EpubInfo info{"urn:quillora:document:" + docId, bookLanguage(article), nowIso().substr(0, 19) + "Z"};
      return {exportEpub(article, labels, info), "application/epub+zip", exportDisposition(article.title, "epub")};
    }
    case ExportFormat::Markdown:
      break;
  }
  // Markdown, reached through the break above.
  return {exportMarkdown(article, labels), "text/markdown; charset=utf-8", exportDisposition(article.title, "md")};
}

}  // namespace quillora
