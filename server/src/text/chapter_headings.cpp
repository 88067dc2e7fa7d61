#include "text/chapter_headings.h"

#include <array>
#include <cctype>

#include "text/utf8.h"

namespace quillora {

namespace {

constexpr std::size_t kMaxHeadingChars = 80;

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

std::size_t charCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += utf8::seqLen(static_cast<unsigned char>(s[i]))) ++n;
  return n;
}

char32_t peek(std::string_view s, std::size_t i) { return i < s.size() ? utf8::next(s, i) : 0; }

// What may follow the number of a heading before its name: "第一章 风起", "第3回：", "Chapter 12: Title".
bool isSeparator(char32_t c) { return contains(U" \t\u3000:：、．.-—–·,，", c); }

// A heading's name never ends like a sentence of body text.
bool endsLikeBodyText(std::string_view rest) {
  std::string_view t = trimBlanks(rest);
  if (t.empty()) return false;
  std::size_t start = t.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(t[start]) >> 6) == 0x2) --start;
  std::size_t i = start;
  return contains(U"。，；,;", utf8::next(t, i));
}

// After a bare space, a name ending in a full stop or comma is a sentence of body text
// ("Part 2 of the plan failed."); after ":" or "." it is a heading's name.
bool readsAsSentence(std::string_view rest) {
  if (rest[0] != ' ' && rest[0] != '\t') return false;
  std::string_view t = trimBlanks(rest);
  return !t.empty() && (t.back() == '.' || endsLikeBodyText(t));
}

// ---- Chinese ----------------------------------------------------------------------------

// "第十二章 风起", "第3回：", "第廿一回", "第一卷"
std::optional<ChapterHeading> chineseNumbered(std::string_view line) {
  static const std::u32string_view numerals =
      U"0123456789０１２３４５６７８９零〇一二三四五六七八九十廿卅卌百千万两壹贰叁肆伍陆柒捌玖拾佰仟";
  static const std::u32string_view kinds = U"章回节卷部";
  std::size_t i = 0;
  if (utf8::next(line, i) != U'第') return std::nullopt;
  std::size_t numStart = i, digits = 0;
  char32_t c = 0;
  std::size_t kindAt = i;
  while (i < line.size()) {
    kindAt = i;
    c = utf8::next(line, i);
    if (!contains(numerals, c)) break;
    ++digits;
  }
  if (digits == 0 || digits > 12 || !contains(kinds, c)) return std::nullopt;
  std::string_view rest = line.substr(i);
  // "第一章节奏很慢" is a sentence: the heading word must end the number part.
  if (!rest.empty() && !isSeparator(peek(rest, 0))) return std::nullopt;
  std::string key = "第" + std::string(line.substr(numStart, kindAt - numStart));
  key += std::string(line.substr(kindAt, i - kindAt));
  return ChapterHeading{std::string(line), key};
}

// "楔子", "序章：缘起", "尾声", "番外一 旧梦"
std::optional<ChapterHeading> chineseNamed(std::string_view line) {
  static const std::array<std::string_view, 9> names = {"楔子", "引子", "序章", "序幕", "尾声", "终章", "后记", "番外", "外传"};
  for (std::string_view name : names) {
    if (line.substr(0, name.size()) != name) continue;
    std::string_view rest = line.substr(name.size());
    std::string key(name);
    // Numbered extras: "番外一", "番外2".
    std::size_t i = 0;
    while (i < rest.size()) {
      std::size_t j = i;
      char32_t c = utf8::next(rest, j);
      if (!contains(U"0123456789一二三四五六七八九十", c)) break;
      i = j;
    }
    key += rest.substr(0, i);
    rest = rest.substr(i);
    if (!rest.empty() && !isSeparator(peek(rest, 0))) return std::nullopt;  // "尾声渐远"
    if (endsLikeBodyText(rest)) return std::nullopt;                      // "尾声：他走了。"
    return ChapterHeading{std::string(line), key};
  }
  return std::nullopt;
}

// ---- English ----------------------------------------------------------------------------

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// The leading word of s (letters only) and what follows it.
std::string_view word(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && std::isalpha(static_cast<unsigned char>(s[n]))) ++n;
  return s.substr(0, n);
}

constexpr std::array<std::string_view, 20> kUnits = {"zero", "one", "two", "three", "four", "five", "six",
                                                     "seven", "eight", "nine", "ten", "eleven", "twelve",
                                                     "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                                                     "eighteen", "nineteen"};
constexpr std::array<std::string_view, 20> kUnitOrdinals = {
    "zeroth", "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth",
    "eleventh", "twelfth", "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth",
    "nineteenth"};
constexpr std::array<std::string_view, 10> kTens = {"", "", "twenty", "thirty", "forty", "fifty", "sixty",
                                                    "seventy", "eighty", "ninety"};
constexpr std::array<std::string_view, 10> kTenOrdinals = {"", "", "twentieth", "thirtieth", "fortieth", "fiftieth",
                                                           "sixtieth", "seventieth", "eightieth", "ninetieth"};

template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& list, const std::string& w) {
  for (std::size_t i = 0; i < N; ++i)
    if (!list[i].empty() && list[i] == w) return static_cast<int>(i);
  return -1;
}

// A number spelled in words, 1 to 99, cardinal ("Twenty-One") or ordinal ("Twenty-First").
// Returns its value and consumes it from s.
int numberWords(std::string_view& s, bool ordinal) {
  const auto& units = ordinal ? kUnitOrdinals : kUnits;
  std::string w = lower(word(s));
  if (int u = indexOf(units, w); u > 0) {
    s.remove_prefix(w.size());
    return u;
  }
  if (int t = indexOf(kTens, w); t > 0) {
    // "Twenty-One", "Twenty One", "twenty-first"
    std::string_view after = s.substr(w.size());
    if (!after.empty() && (after[0] == '-' || after[0] == ' ')) {
      std::string_view unitPart = after.substr(1);
      std::string u = lower(word(unitPart));
      int v = indexOf(units, u);
      if (v > 0 && v < 10) {
        s = unitPart.substr(u.size());
        return t * 10 + v;
      }
    }
    if (ordinal) return 0;
    s.remove_prefix(w.size());
    return t * 10;
  }
  if (int t = indexOf(kTenOrdinals, w); ordinal && t > 0) {
    s.remove_prefix(w.size());
    return t * 10;
  }
  return 0;
}

// Roman numerals in capitals, in their regular form only: "did", "civil" or "mix" are words.
int romanValue(std::string_view w) {
  if (w.empty() || w.size() > 12) return 0;
  static const std::array<std::pair<std::string_view, int>, 13> table = {{{"M", 1000}, {"CM", 900}, {"D", 500},
                                                                          {"CD", 400}, {"C", 100}, {"XC", 90},
                                                                          {"L", 50}, {"XL", 40}, {"X", 10},
                                                                          {"IX", 9}, {"V", 5}, {"IV", 4}, {"I", 1}}};
  int value = 0;
  std::string_view s = w;
  for (const auto& [sym, v] : table)
    while (s.substr(0, sym.size()) == sym) {
      value += v;
      s.remove_prefix(sym.size());
    }
  if (!s.empty() || value == 0 || value > 3999) return 0;
  // Reject irregular spellings such as "IIII" or "VV" by writing the value back.
  std::string canonical;
  int rest = value;
  for (const auto& [sym, v] : table)
    while (rest >= v) {
      canonical += sym;
      rest -= v;
    }
  return canonical == w ? value : 0;
}

// The number after "Chapter", consumed from s; 0 when there is none.
int headingNumber(std::string_view& s) {
  std::size_t d = 0;
  while (d < s.size() && std::isdigit(static_cast<unsigned char>(s[d]))) ++d;
  if (d > 0) {
    if (d > 4 || (d < s.size() && std::isalpha(static_cast<unsigned char>(s[d])))) return 0;
    int v = std::stoi(std::string(s.substr(0, d)));
    s.remove_prefix(d);
    return v;
  }
  std::string_view w = word(s);
  if (int v = romanValue(w)) {
    s.remove_prefix(w.size());
    return v;
  }
  if (lower(w) == "the") {  // "Chapter the First"
    std::string_view after = s.substr(w.size());
    if (after.empty() || after[0] != ' ') return 0;
    after.remove_prefix(1);
    int v = numberWords(after, true);
    if (v) s = after;
    return v;
  }
  return numberWords(s, false);
}

std::optional<ChapterHeading> english(std::string_view line) {
  std::string first = lower(word(line));
  std::string_view rest = line.substr(first.size());
  if (first == "prologue" || first == "epilogue" || first == "interlude") {
    if (!rest.empty() && !isSeparator(peek(rest, 0))) return std::nullopt;
    if (!rest.empty() && readsAsSentence(rest)) return std::nullopt;  // "Prologue to the tale began."
    return ChapterHeading{std::string(line), first};
  }
  if (first != "chapter" && first != "part" && first != "book") return std::nullopt;
  if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t')) return std::nullopt;
  while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
  int n = headingNumber(rest);
  if (n == 0) return std::nullopt;  // "Chapter and verse", "Chapter did…"
  if (!rest.empty()) {
    if (std::isalnum(static_cast<unsigned char>(rest[0]))) return std::nullopt;  // "Chapter Oneness"
    if (!isSeparator(peek(rest, 0))) return std::nullopt;
    // "Part 2 of the plan failed." reads as a sentence, "Chapter 12: Title." does not.
    if (readsAsSentence(rest)) return std::nullopt;
  }
  return ChapterHeading{std::string(line), first + "#" + std::to_string(n)};
}

// ---- Markdown ---------------------------------------------------------------------------

std::optional<ChapterHeading> markdown(std::string_view line) {
  std::size_t hashes = 0;
  while (hashes < line.size() && line[hashes] == '#') ++hashes;
  if (hashes == 0 || hashes > 6 || hashes >= line.size() || (line[hashes] != ' ' && line[hashes] != '\t'))
    return std::nullopt;
  std::string_view title = trimBlanks(line.substr(hashes));
  while (!title.empty() && title.back() == '#') title.remove_suffix(1);  // "## Title ##"
  title = trimBlanks(title);
  if (title.empty()) return std::nullopt;
  // The title may itself be a numbered heading ("## 第一章 风起"); then it matches that too.
  if (auto inner = chineseNumbered(title)) return ChapterHeading{std::string(title), inner->key};
  if (auto inner = english(title)) return ChapterHeading{std::string(title), inner->key};
  return ChapterHeading{std::string(title), "#" + std::string(title)};
}

}  // namespace

bool isBlankChar(char32_t c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == 0x3000 || c == 0xA0 || c == 0xFEFF;
}

std::string_view trimBlanks(std::string_view s) {
  // By code points, so full-width spaces count as blank too.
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

std::optional<ChapterHeading> findChapterHeading(std::string_view rawLine) {
  std::string_view line = trimBlanks(rawLine);
  if (line.empty() || charCount(line) > kMaxHeadingChars) return std::nullopt;
  if (line[0] == '#') return markdown(line);
  if (auto h = chineseNumbered(line)) return h;
  if (auto h = chineseNamed(line)) return h;
  return english(line);
}

}  // namespace quillora
