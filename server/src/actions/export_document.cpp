#include "actions/export_document.h"

#include <unordered_map>

#include "store/db.h"
#include "store/workspace_queries.h"
#include "templates/builtin_templates.h"
#include "text/markdown_export.h"

namespace quillora {

ExportedFile exportDocument(Database& db, const std::string& docId, Lang lang) {
  ExportArticle article = db.read([&](Connection& c) {
    ExportArticle a;
    json doc = requireArticle(c, docId);
    a.title = doc["title"];
    a.description = doc["description"];

    // Attachments in the template's slot order under the slot's name; any others after them.
    std::unordered_map<std::string, std::string> texts;
    std::vector<std::string> order;
    auto att = c.prepare(
        "SELECT a.type, COALESCE(v.content, '') FROM attachments a "
        "LEFT JOIN attachment_versions v ON v.id = a.current_draft_id AND v.attachment_id = a.id "
        "WHERE a.doc_id=? ORDER BY a.time_created, a.rowid");
    att.bind(1, docId);
    while (att.step()) {
      order.push_back(att.text(0));
      texts[att.text(0)] = att.text(1);
    }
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
      if (a.chapters.empty() || rows.text(0) != lastChapter) {
        lastChapter = rows.text(0);
        a.chapters.push_back({rows.text(1), {}});
      }
      if (rows.integer(3)) a.chapters.back().paragraphs.push_back(rows.text(2));
    }
    return a;
  });

  ExportLabels labels;
  if (lang == Lang::En) labels.attachmentPrefix = "Attachment: ";
  return {exportMarkdown(article, labels), exportDisposition(article.title)};
}

}  // namespace quillora
