#pragma once
#include <string>
#include <string_view>

namespace quillora {

enum class Lang { Zh, En };

// A message in both languages the product speaks.
struct Text {
  std::string zh;
  std::string en;
  const std::string& in(Lang l) const { return l == Lang::En ? en : zh; }
};

// The user's language: X-Language first (what the client says it shows), then the browser's
// Accept-Language, else Chinese.
Lang pickLang(std::string_view xLanguage, std::string_view acceptLanguage);

}  // namespace quillora
