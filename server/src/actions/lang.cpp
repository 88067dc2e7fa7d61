#include "actions/lang.h"

#include "text/ascii_text.h"

namespace quillora {

Lang pickLang(std::string_view xLanguage, std::string_view acceptLanguage) {
  xLanguage = ascii::trim(xLanguage);
  if (!xLanguage.empty()) return ascii::startsWithNoCase(xLanguage, "en") ? Lang::En : Lang::Zh;
  // Only the first (most preferred) language of Accept-Language counts.
  std::string_view first = acceptLanguage.substr(0, acceptLanguage.find_first_of(",;"));
  first = ascii::trim(first);
  return ascii::startsWithNoCase(first, "en") ? Lang::En : Lang::Zh;
}

}  // namespace quillora
