#include "text/markdown_export.h"

#include <cctype>
#include <cstdio>

#include "text/utf8.h"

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

std::string fileBaseName(const std::string& title) {
  std::string name;
  for (std::size_t i = 0; i < title.size();) {
    std::size_t len = utf8::seqLen(static_cast<unsigned char>(title[i]));
    unsigned char c = static_cast<unsigned char>(title[i]);
    // Characters no file system accepts in a name, and control characters, become "_".
    if (len == 1 && (c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos))
      name += '_';
    else
      name.append(title, i, len);
    i += len;
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name.empty() ? "document" : name;
}

}  // namespace

std::string exportMarkdown(const ExportArticle& a, const ExportLabels& labels) {
  std::string out;
  out.reserve(1024);
  out += "# " + oneLine(a.title) + "\n\n";
  if (!a.description.empty()) out += "> " + oneLine(a.description) + "\n\n";
  for (const auto& att : a.attachments) {
    if (att.content.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    out += "## " + labels.attachmentPrefix + oneLine(att.label) + "\n\n";
    appendBlock(out, att.content);
  }
  if (out.size() > 2 && !a.attachments.empty() && !a.chapters.empty()) out += "---\n\n";
  for (const auto& ch : a.chapters) {
    out += "## " + oneLine(ch.title) + "\n\n";
    for (const auto& p : ch.paragraphs) appendBlock(out, p);
  }
  while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
  return out;
}

std::string exportDisposition(const std::string& title) {
  std::string name = fileBaseName(title) + ".md";
  std::string encoded, ascii;
  for (unsigned char c : name) {
    bool unreserved = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      encoded += buf;
    }
    ascii += (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') ? static_cast<char>(c) : '_';
  }
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

}  // namespace quillora
