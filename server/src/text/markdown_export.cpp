#include "text/markdown_export.h"

namespace quillora {

namespace {

// A heading or a quote must stay on one line, or the rest of it would turn into body text.
std::string oneLine(const std::string& s) {
  std::string out;
  for (char c : s) out += (c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

void appendBlock(std::string& out, const std::string& text) {
  std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return;
  out += text.substr(0, end + 1);
  out += "\n\n";
}

}  // namespace

std::string exportMarkdown(const ExportArticle& a, const ExportLabels& labels) {
  std::string out;
  out.reserve(1024);
  out += "# " + oneLine(a.title) + "\n\n";
  if (!a.description.empty()) out += "> " + oneLine(a.description) + "\n\n";
  bool anyAttachment = false;
  for (const auto& att : a.attachments) {
    if (isBlank(att.content)) continue;
    anyAttachment = true;
    out += "## " + labels.attachmentPrefix + oneLine(att.label) + "\n\n";
    appendBlock(out, att.content);
  }
  // The rule only separates attachments from chapters; with nothing above it, it is noise.
  if (anyAttachment && !a.chapters.empty()) out += "---\n\n";
  for (const auto& ch : a.chapters) {
    out += "## " + oneLine(ch.title) + "\n\n";
    for (const auto& p : ch.paragraphs) appendBlock(out, p);
  }
  while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
  return out;
}

}  // namespace quillora
