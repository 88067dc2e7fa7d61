#include "text/import_splitter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "text/utf8.h"

namespace quillora {

namespace {

std::size_t charCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += utf8::seqLen(static_cast<unsigned char>(s[i]))) ++n;
  return n;
}

bool isBlankChar(char32_t c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == 0x3000 || c == 0xA0 || c == 0xFEFF;
}

std::string_view trimView(std::string_view s) {
  // Trim by code points so full-width spaces count as blank too.
  std::size_t b = 0;
  while (b < s.size()) {
    std::size_t i = b;
    if (!isBlankChar(utf8::next(s, i))) break;
    b = i;
  }
  std::size_t e = s.size();
  while (e > b) {
    std::size_t start = e - 1;
    while (start > b && (static_cast<unsigned char>(s[start]) >> 6) == 0x2) --start;
    std::size_t i = start;
    if (!isBlankChar(utf8::next(s, i))) break;
    e = start;
  }
  return s.substr(b, e - b);
}

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// "第十二章 风起", "第3回：", "第一卷"
bool isChineseHeading(std::string_view line) {
  static const std::u32string_view numerals = U"0123456789０１２３４５６７８９零〇一二三四五六七八九十百千万两壹贰叁肆伍陆柒捌玖拾佰仟";
  static const std::u32string_view kinds = U"章回节卷";
  static const std::u32string_view separators = U" \t\u3000:：、．.-—";
  std::size_t i = 0;
  if (line.empty() || utf8::next(line, i) != U'第') return false;
  std::size_t digits = 0;
  char32_t c = 0;
  while (i < line.size()) {
    c = utf8::next(line, i);
    if (!contains(numerals, c)) break;
    ++digits;
  }
  if (digits == 0 || digits > 12 || !contains(kinds, c)) return false;
  if (i == line.size()) return true;
  std::size_t j = i;
  return contains(separators, utf8::next(line, j));
}

bool startsWithWordNoCase(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
  return s.size() == word.size() || !std::isalpha(static_cast<unsigned char>(s[word.size()]));
}

// "Chapter 12", "CHAPTER IV: The Storm", "Chapter One"
bool isEnglishHeading(std::string_view line) {
  if (!startsWithWordNoCase(line, "chapter")) return false;
  std::string_view rest = line.substr(7);
  if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t')) return false;
  while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
  if (rest.empty()) return false;
  std::size_t n = 0;
  while (n < rest.size() && std::isalnum(static_cast<unsigned char>(rest[n]))) ++n;
  std::string token(rest.substr(0, n));
  std::transform(token.begin(), token.end(), token.begin(), [](unsigned char ch) { return std::tolower(ch); });
  if (token.empty()) return false;
  if (std::all_of(token.begin(), token.end(), [](unsigned char ch) { return std::isdigit(ch); })) return true;
  if (token.find_first_not_of("ivxlcdm") == std::string::npos) return true;
  static const std::array<const char*, 20> words = {
      "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
      "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  for (const char* w : words)
    if (token.rfind(w, 0) == 0) return true;  // "twenty-one" starts with "twenty"
  return false;
}

std::string markdownHeadingTitle(std::string_view line) {
  std::size_t hashes = 0;
  while (hashes < line.size() && line[hashes] == '#') ++hashes;
  if (hashes == 0 || hashes > 6 || hashes >= line.size() || (line[hashes] != ' ' && line[hashes] != '\t')) return {};
  std::string_view title = trimView(line.substr(hashes));
  while (!title.empty() && title.back() == '#') title.remove_suffix(1);  // "## Title ##"
  return std::string(trimView(title));
}

// Splits at the ends of sentences; a closing quote or bracket right after the mark stays with
// the sentence it closes.
std::vector<std::string_view> sentences(std::string_view s) {
  static const std::u32string_view enders = U"。！？!?…；;";
  static const std::u32string_view closers = U"”’」』）)\"'》】";
  std::vector<std::string_view> out;
  std::size_t start = 0, i = 0;
  while (i < s.size()) {
    char32_t c = utf8::next(s, i);
    bool end = contains(enders, c);
    if (c == '.' && (i == s.size() || s[i] == ' ')) end = true;  // an English full stop
    if (!end) continue;
    while (i < s.size()) {
      std::size_t j = i;
      char32_t d = utf8::next(s, j);
      if (!contains(closers, d) && !contains(enders, d)) break;
      i = j;
    }
    out.push_back(s.substr(start, i - start));
    start = i;
  }
  if (start < s.size()) out.push_back(s.substr(start));
  return out;
}

// Packs pieces into paragraphs of at most `limit` characters, joining them with `sep`.
class Packer {
 public:
  explicit Packer(std::vector<std::string>& out) : out_(out) {}

  void add(std::string_view piece, std::string_view sep) {
    std::size_t n = charCount(piece);
    if (n > kImportParagraphChars) {
      flush();
      splitLong(piece);
      return;
    }
    if (!cur_.empty() && curChars_ + n > kImportParagraphChars) flush();
    if (!cur_.empty()) cur_ += sep;
    cur_ += piece;
    curChars_ += n;
  }

  void flush() {
    if (!cur_.empty()) out_.push_back(std::move(cur_));
    cur_.clear();
    curChars_ = 0;
  }

 private:
  void splitLong(std::string_view line) {
    for (std::string_view s : sentences(line)) {
      std::size_t n = charCount(s);
      if (n <= kImportParagraphChars) {
        add(s, "");
        continue;
      }
      // A "sentence" with no end mark in 1000 characters: cut it on character boundaries.
      flush();
      std::size_t i = 0, count = 0, begin = 0;
      while (i < s.size()) {
        i += utf8::seqLen(static_cast<unsigned char>(s[i]));
        if (++count == kImportParagraphChars) {
          out_.emplace_back(s.substr(begin, i - begin));
          begin = i;
          count = 0;
        }
      }
      if (begin < s.size()) add(s.substr(begin), "");
    }
    flush();
  }

  std::vector<std::string>& out_;
  std::string cur_;
  std::size_t curChars_ = 0;
};

}  // namespace

std::string headingTitle(std::string_view rawLine) {
  std::string_view line = trimView(rawLine);
  if (line.empty() || charCount(line) > 80) return {};
  if (line[0] == '#') return markdownHeadingTitle(line);
  if (isChineseHeading(line) || isEnglishHeading(line)) return std::string(line);
  return {};
}

ImportedText splitImportText(std::string_view text, const ImportTitles& titles) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  struct Pending {
    std::string title;
    bool hasHeading;
    std::vector<std::string> paragraphs;
  };
  std::vector<Pending> chapters;
  chapters.push_back({"", false, {}});
  auto packer = std::make_unique<Packer>(chapters.back().paragraphs);
  bool blankBefore = false;

  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find_first_of("\r\n", pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (nl == std::string_view::npos) pos = text.size() + 1;
    else pos = nl + ((text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n') ? 2 : 1);

    std::string title = headingTitle(raw);
    if (!title.empty()) {
      packer->flush();
      chapters.push_back({std::move(title), true, {}});
      packer = std::make_unique<Packer>(chapters.back().paragraphs);
      blankBefore = false;
      continue;
    }
    // Keep the writer's indentation (e.g. two full-width spaces) but drop trailing blanks.
    std::string_view line = raw;
    std::string_view trimmed = trimView(line);
    if (trimmed.empty()) {
      blankBefore = true;
      continue;
    }
    line = line.substr(0, static_cast<std::size_t>(trimmed.data() - line.data()) + trimmed.size());
    packer->add(line, blankBefore ? "\n\n" : "\n");
    blankBefore = false;
  }
  packer->flush();

  ImportedText out;
  bool anyHeading = chapters.size() > 1;
  for (auto& ch : chapters) {
    if (!ch.hasHeading && ch.paragraphs.empty()) continue;  // nothing before the first heading
    std::string title = ch.hasHeading ? ch.title : (anyHeading ? titles.beforeFirstHeading : titles.whole);
    out.chapters.push_back({std::move(title), std::move(ch.paragraphs)});
  }
  // A text of headings only still gives its chapters; a text of blanks gives none.
  return out;
}

}  // namespace quillora
