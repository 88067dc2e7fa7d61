#include "actions/lang.h"

#include <cctype>

namespace quillora {

namespace {
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}
}  // namespace

Lang pickLang(std::string_view xLanguage, std::string_view acceptLanguage) {
  xLanguage = trim(xLanguage);
  if (!xLanguage.empty()) return startsWithNoCase(xLanguage, "en") ? Lang::En : Lang::Zh;
  // Only the first (most preferred) language of Accept-Language counts.
  std::string_view first = acceptLanguage.substr(0, acceptLanguage.find_first_of(",;"));
  first = trim(first);
  return startsWithNoCase(first, "en") ? Lang::En : Lang::Zh;
}

}  // namespace quillora
