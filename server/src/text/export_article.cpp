/*
 * Holds the text helpers the exporters share: isBlank treats an empty string, or one holding only
 * spaces, tabs, CR and LF, as blank; textLines splits on LF.
 */
#include "text/export_article.h"

namespace quillora {

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Dropping one trailing CR makes "a\r\nb" split into "a" and "b", the same as LF text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!isBlank(line)) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace quillora
