#include "text/text_search.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "text/utf8.h"

namespace quillora {

namespace {

constexpr std::size_t kContextBefore = 20;
constexpr std::size_t kContextAfter = 48;

// Letters and digits of the scripts that separate words with spaces.
bool isWordChar(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
  if (c == 0xD7 || c == 0xF7) return false;
  return (c >= 0xC0 && c <= 0x24F) || (c >= 0x300 && c <= 0x52F);
}

// The excerpt shows line breaks and tabs as blanks.
std::string encodeExcerpt(const std::u32string& s, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    char32_t c = s[i];
    utf8::append(out, c == '\n' || c == '\r' || c == '\t' ? U' ' : c);
  }
  return out;
}

std::size_t utf16Units(const std::u32string& s, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += s[i] > 0xFFFF ? 2 : 1;
  return n;
}

}  // namespace

bool isCaseless(std::string_view query, const CaseFold& fold) {
  for (std::size_t i = 0; i < query.size();) {
    if (fold.hasOtherForm(utf8::next(query, i))) return false;
  }
  return true;
}

std::size_t codePointCount(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

std::u32string decodeText(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(utf8::next(s, i));
  return out;
}

std::vector<std::size_t> matchStarts(const std::u32string& text, const std::u32string& query, const CaseFold& fold,
                                     MatchOptions options) {
  std::vector<std::size_t> starts;
  if (query.empty() || query.size() > text.size()) return starts;
  std::u32string needle = query, hay;
  const std::u32string* in = &text;
  if (!options.matchCase) {
    for (auto& c : needle) c = fold(c);
    hay = text;
    for (auto& c : hay) c = fold(c);
    in = &hay;
  }
  // A boundary matters only where the query itself begins or ends with a word character.
  const bool checkBefore = options.wholeWord && isWordChar(query.front());
  const bool checkAfter = options.wholeWord && isWordChar(query.back());
  std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  auto it = std::search(in->begin(), in->end(), searcher);
  while (it != in->end()) {
    std::size_t at = static_cast<std::size_t>(it - in->begin());
    std::size_t end = at + needle.size();
    bool whole = !(checkBefore && at > 0 && isWordChar(text[at - 1])) &&
                 !(checkAfter && end < text.size() && isWordChar(text[end]));
    if (whole) starts.push_back(at);
    // After a refused candidate the next one may start inside it ("ab" in "aab").
    it = std::search(it + (whole ? needle.size() : 1), in->end(), searcher);
  }
  return starts;
}

std::optional<TextMatch> findInText(std::string_view text, std::string_view query, const CaseFold& fold,
                                    MatchOptions options) {
  std::u32string needle = decodeText(query);
  if (needle.empty()) return std::nullopt;
  // Most texts do not hold the query; for Chinese and other caseless queries (and for any
  // query when case matters) the bytes decide that without decoding the text. (UTF-8 never
  // matches in the middle of a character.)
  if ((options.matchCase || isCaseless(query, fold)) && text.find(query) == std::string_view::npos) return std::nullopt;
  std::u32string original = decodeText(text);
  auto starts = matchStarts(original, needle, fold, options);
  if (starts.empty()) return std::nullopt;

  TextMatch m;
  m.count = starts.size();
  std::size_t at = starts.front();
  std::size_t end = at + needle.size();
  std::size_t from = at > kContextBefore ? at - kContextBefore : 0;
  std::size_t to = std::min(original.size(), end + kContextAfter);
  m.offset = utf16Units(original, 0, at);
  m.length = utf16Units(original, at, end);
  m.before = encodeExcerpt(original, from, at);
  m.match = encodeExcerpt(original, at, end);
  m.after = encodeExcerpt(original, end, to);
  m.cutBefore = from > 0;
  m.cutAfter = to < original.size();
  return m;
}

}  // namespace quillora
