#pragma once
#include <string>
#include <string_view>

namespace quillora {

// The language tag of a text for an e-book or document ("zh", "ja", "ko" or "en"), from the
// scripts its letters are written in. Only the first part of a long text is looked at.
std::string textLanguage(std::string_view text);

}  // namespace quillora
