#include "text/import_splitter.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "text/chapter_headings.h"
#include "text/utf8.h"

namespace quillora {

namespace {

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

constexpr std::u32string_view kSentenceEnders = U"。！？!?…；;";
constexpr std::u32string_view kClosers = U"”’」』）)\"'》】";

// CR LF and lone CR become LF, so a line break is one character everywhere after this.
std::string normalizeLineBreaks(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

// Where a line of s begins, skipping lines that hold only blanks; npos when none is left.
std::size_t nextTextLine(std::string_view s, std::size_t from) {
  std::size_t lineStart = from;
  std::size_t i = from;
  while (i < s.size()) {
    std::size_t j = i;
    char32_t c = utf8::next(s, j);
    if (c == '\n') {
      lineStart = j;
    } else if (!isBlankChar(c)) {
      return lineStart;
    }
    i = j;
  }
  return std::string_view::npos;
}

// Drops blanks and line breaks at the end; the indentation at the start stays.
std::string_view trimEnd(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0) {
    std::size_t start = e - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) >> 6) == 0x2) --start;
    std::size_t i = start;
    char32_t c = utf8::next(s, i);
    if (c != '\n' && !isBlankChar(c)) break;
    e = start;
  }
  return s.substr(0, e);
}

// Cut candidates, best first.
enum Cut : int {
  kBlankLine = 0,     // a line break followed by a blank line: the end of a written paragraph
  kParagraphLine,     // a line break after a sentence end, or before an indented line
  kSentence,          // a sentence end inside a line
  kLineBreak,         // any other line break (hard-wrapped text)
  kSpace,             // between two words
  kCutKinds
};

bool startsIndented(std::string_view s, std::size_t i) {
  if (i >= s.size()) return false;
  if (s[i] == '\t' || s.substr(i, 2) == "  ") return true;
  std::size_t j = i;
  return utf8::next(s, j) == 0x3000;
}

bool blankLineFollows(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    std::size_t j = i;
    char32_t c = utf8::next(s, j);
    if (c == '\n') return true;
    if (!isBlankChar(c)) return false;
    i = j;
  }
  return true;
}

// Splits one chapter's text (without its heading) into paragraphs.
class ParagraphCutter {
 public:
  ParagraphCutter(std::string_view body, std::vector<std::string>& out) : s_(body), out_(out) {}

  void run() {
    std::size_t pos = nextTextLine(s_, 0);
    while (pos != std::string_view::npos && pos < s_.size()) {
      std::size_t end = advance(pos, kImportParagraphChars);
      if (end >= s_.size()) {
        emit(s_.substr(pos));
        return;
      }
      std::size_t cut = chooseCut(pos, end);
      emit(s_.substr(pos, cut - pos));
      pos = skipCut(cut);
    }
  }

 private:
  // A full stop that ends an English sentence: followed by a blank, a closing quote or the end
  // (not "3.14" or "e.g.x").
  bool englishStop(std::size_t after) const {
    if (after >= s_.size() || s_[after] == ' ' || s_[after] == '\n' || s_[after] == '\t') return true;
    std::size_t j = after;
    return contains(kClosers, utf8::next(s_, j));
  }

  // Byte offset n characters after pos, or the end.
  std::size_t advance(std::size_t pos, std::size_t n) const {
    while (pos < s_.size() && n > 0) {
      pos += utf8::seqLen(static_cast<unsigned char>(s_[pos]));
      --n;
    }
    return pos;
  }

  // The best place to end a paragraph that starts at pos and may run to end (exclusive):
  // the latest cut of the best kind in the second half of the window, else anywhere in it,
  // so that a sentence is cut only when no sentence or paragraph ends in the window at all.
  std::size_t chooseCut(std::size_t pos, std::size_t end) const {
    std::size_t half = advance(pos, kImportParagraphChars / 2);
    std::size_t latest[kCutKinds], latestLate[kCutKinds];
    std::fill(std::begin(latest), std::end(latest), std::string_view::npos);
    std::fill(std::begin(latestLate), std::end(latestLate), std::string_view::npos);
    auto note = [&](Cut kind, std::size_t at) {
      if (at <= pos || at > end) return;
      latest[kind] = at;
      if (at >= half) latestLate[kind] = at;
    };
    bool lineEndsSentence = false;
    std::size_t i = pos;
    while (i <= end && i < s_.size()) {
      std::size_t j = i;
      char32_t c = utf8::next(s_, j);
      if (c == '\n') {
        if (blankLineFollows(s_, j)) note(kBlankLine, i);
        else if (lineEndsSentence || startsIndented(s_, j)) note(kParagraphLine, i);
        else note(kLineBreak, i);
        lineEndsSentence = false;
      } else if (c == ' ' || c == '\t') {
        note(kSpace, i);
      } else if (!isBlankChar(c)) {
        bool ender = contains(kSentenceEnders, c) || (c == '.' && englishStop(j));
        if (ender) {
          lineEndsSentence = true;
          // Closing quotes and brackets stay with the sentence they close.
          std::size_t k = j;
          while (k < s_.size()) {
            std::size_t m = k;
            char32_t d = utf8::next(s_, m);
            if (!contains(kClosers, d) && !contains(kSentenceEnders, d)) break;
            k = m;
          }
          if (k < s_.size() && s_[k] != '\n' && !blankLineFollows(s_, k)) note(kSentence, k);
        } else if (!contains(kClosers, c)) {
          lineEndsSentence = false;
        }
      }
      i = j;
    }
    for (int kind = kBlankLine; kind <= kSentence; ++kind)
      if (latestLate[kind] != std::string_view::npos) return latestLate[kind];
    for (int kind = kBlankLine; kind <= kSentence; ++kind)
      if (latest[kind] != std::string_view::npos) return latest[kind];
    for (int kind = kLineBreak; kind < kCutKinds; ++kind)
      if (latestLate[kind] != std::string_view::npos) return latestLate[kind];
    for (int kind = kLineBreak; kind < kCutKinds; ++kind)
      if (latest[kind] != std::string_view::npos) return latest[kind];
    return end;  // one run of text with nowhere better to cut
  }

  // Past the blanks at a cut: to the next word on the line, or to the start of the next line
  // with text (keeping its indentation).
  std::size_t skipCut(std::size_t cut) const {
    std::size_t i = cut;
    while (i < s_.size()) {
      std::size_t j = i;
      char32_t c = utf8::next(s_, j);
      if (c == '\n') return nextTextLine(s_, i);
      if (!isBlankChar(c)) return i;
      i = j;
    }
    return std::string_view::npos;
  }

  void emit(std::string_view piece) {
    piece = trimEnd(piece);
    if (!trimBlanks(piece).empty()) out_.emplace_back(piece);
  }

  std::string_view s_;
  std::vector<std::string>& out_;
};

struct Line {
  std::size_t begin, end;  // [begin, end) without the line break
  std::optional<ChapterHeading> heading;
};

std::vector<Line> splitLines(std::string_view s) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos <= s.size()) {
    std::size_t nl = s.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? s.size() : nl;
    lines.push_back({pos, end, findChapterHeading(s.substr(pos, end - pos))});
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

// A table of contents at the top is a run of at least three headings with only blank lines
// between them whose entries appear again further on; those entries stay text.
void dropTableOfContents(std::vector<Line>& lines, std::string_view s) {
  std::size_t first = 0;
  while (first < lines.size() && !lines[first].heading) ++first;
  std::vector<std::size_t> run;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (lines[i].heading) run.push_back(i);
    else if (!trimBlanks(s.substr(lines[i].begin, lines[i].end - lines[i].begin)).empty()) break;
  }
  if (run.size() < 3) return;
  std::unordered_map<std::string, std::size_t> lastSeen;  // key → last line holding it
  for (std::size_t i = first; i < lines.size(); ++i)
    if (lines[i].heading) lastSeen[lines[i].heading->key] = i;
  for (std::size_t i : run)
    if (lastSeen[lines[i].heading->key] > i) lines[i].heading.reset();
}

}  // namespace

std::string headingTitle(std::string_view line) {
  auto h = findChapterHeading(line);
  return h ? h->title : std::string();
}

std::vector<std::string> splitImportParagraphs(std::string_view body) {
  const std::string text = normalizeLineBreaks(body);
  std::vector<std::string> out;
  ParagraphCutter(text, out).run();
  return out;
}

ImportedText splitImportText(std::string_view raw, const ImportTitles& titles) {
  const std::string text = normalizeLineBreaks(raw);
  const std::string_view s = text;
  std::vector<Line> lines = splitLines(s);
  dropTableOfContents(lines, s);

  ImportedText out;
  auto addBody = [&](ImportedChapter& ch, std::size_t begin, std::size_t end) {
    ParagraphCutter(s.substr(begin, end - begin), ch.paragraphs).run();
  };
  std::size_t bodyStart = 0;
  ImportedChapter* current = nullptr;
  ImportedChapter opening{"", {}, false};
  bool anyHeading = false;
  for (const Line& line : lines) {
    if (!line.heading) continue;
    if (current) addBody(*current, bodyStart, line.begin);
    else addBody(opening, 0, line.begin);
    if (!anyHeading && !opening.paragraphs.empty()) out.chapters.push_back(std::move(opening));
    anyHeading = true;
    out.chapters.push_back({line.heading->title, {}, true});
    current = &out.chapters.back();
    bodyStart = std::min(line.end + 1, s.size());
  }
  if (current) {
    addBody(*current, bodyStart, s.size());
  } else {
    addBody(opening, 0, s.size());
    if (!opening.paragraphs.empty()) out.chapters.push_back(std::move(opening));
  }
  for (auto& ch : out.chapters)
    if (!ch.fromHeading) ch.title = anyHeading ? titles.beforeFirstHeading : titles.whole;
  return out;
}

}  // namespace quillora
