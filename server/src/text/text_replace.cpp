/*
 * Replaces matches by code point: the text and query are decoded to UTF-32, matchStarts finds the
 * starts using the same fold and options as the search, and the kept characters are re-encoded
 * around each replacement. With no match, the text comes back as given and the count is 0.
 */
#include "text/text_replace.h"

#include "text/utf8.h"

namespace quillora {

ReplacedText replaceInText(std::string_view text, std::string_view query, std::string_view replacement,
                           const CaseFold& fold, MatchOptions options) {
  std::u32string decoded = decodeText(text);
  std::u32string needle = decodeText(query);
  auto starts = matchStarts(decoded, needle, fold, options);
  ReplacedText out;
  out.count = starts.size();
  if (starts.empty()) {
    out.text = std::string(text);
    return out;
  }
  out.text.reserve(text.size() + starts.size() * replacement.size());
  std::size_t from = 0;
  for (std::size_t at : starts) {
    for (std::size_t i = from; i < at; ++i) utf8::append(out.text, decoded[i]);
    out.text += replacement;
    // Matches never overlap, so from never passes the next start.
    from = at + needle.size();
  }
  for (std::size_t i = from; i < decoded.size(); ++i) utf8::append(out.text, decoded[i]);
  return out;
}

}  // namespace quillora
