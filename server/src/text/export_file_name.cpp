#include "text/export_file_name.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "text/utf8.h"

namespace quillora {

namespace {

std::string fileBaseName(const std::string& title, std::size_t maxBytes) {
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
  name = std::string(utf8::cutAtBoundary(name, maxBytes));
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name.empty() ? "document" : name;
}

}  // namespace

std::string exportFileName(const std::string& title, const std::string& extension) {
  std::string ext = "." + extension;
  // File systems and browsers refuse longer names; the cut never splits a character.
  return fileBaseName(title, kMaxFileNameBytes - ext.size()) + ext;
}

std::string exportDisposition(const std::string& title, const std::string& extension) {
  std::string name = exportFileName(title, extension);
  std::string encoded, ascii;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t len = utf8::seqLen(static_cast<unsigned char>(name[i]));
    unsigned char c = static_cast<unsigned char>(name[i]);
    // One stand-in per character, not per byte, keeps the fallback as long as the name.
    ascii += (len == 1 && c >= 0x20 && c < 0x7F && c != '"' && c != '\\') ? static_cast<char>(c) : '_';
    for (std::size_t k = i; k < i + len && k < name.size(); ++k) {
      unsigned char b = static_cast<unsigned char>(name[k]);
      if (std::isalnum(b) || b == '-' || b == '.' || b == '_' || b == '~') {
        encoded += static_cast<char>(b);
      } else {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", b);
        encoded += buf;
      }
    }
    i += len;
  }
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

}  // namespace quillora
