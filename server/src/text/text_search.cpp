#include "text/text_search.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "text/utf8.h"

namespace quillora {

namespace {

constexpr std::size_t kContextBefore = 20;
constexpr std::size_t kContextAfter = 48;

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(utf8::next(s, i));
  return out;
}

// Line breaks and tabs show as blanks in an excerpt.
void append(std::string& out, char32_t c) {
  if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  utf8::append(out, c);
}

std::string encode(const std::u32string& s, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) append(out, s[i]);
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

std::optional<TextMatch> findInText(std::string_view text, std::string_view query, const CaseFold& fold) {
  std::u32string needle = decode(query);
  if (needle.empty()) return std::nullopt;
  for (auto& c : needle) c = fold(c);
  // Most texts do not hold the query; for Chinese and other caseless queries the bytes decide
  // that without decoding the text. (UTF-8 never matches in the middle of a character.)
  if (isCaseless(query, fold) && text.find(query) == std::string_view::npos) return std::nullopt;
  std::u32string original = decode(text);
  std::u32string folded = original;
  for (auto& c : folded) c = fold(c);

  std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  auto first = std::search(folded.begin(), folded.end(), searcher);
  if (first == folded.end()) return std::nullopt;

  TextMatch m;
  for (auto it = first; it != folded.end(); it = std::search(it + needle.size(), folded.end(), searcher)) ++m.count;

  std::size_t at = static_cast<std::size_t>(first - folded.begin());
  std::size_t end = at + needle.size();
  std::size_t from = at > kContextBefore ? at - kContextBefore : 0;
  std::size_t to = std::min(original.size(), end + kContextAfter);
  m.offset = utf16Units(original, 0, at);
  m.length = utf16Units(original, at, end);
  m.before = encode(original, from, at);
  m.match = encode(original, at, end);
  m.after = encode(original, end, to);
  m.cutBefore = from > 0;
  m.cutAfter = to < original.size();
  return m;
}

}  // namespace quillora
