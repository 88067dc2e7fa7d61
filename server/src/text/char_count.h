#pragma once
#include <cstddef>
#include <string_view>

namespace quillora {

// Characters as the writer counts them and the page shows them: everything but white space
// (the blanks of a JavaScript \s, the ideographic space among them), in UTF-16 code units.
std::size_t writtenChars(std::string_view utf8Text);

}  // namespace quillora
