#pragma once
#include <cstddef>
#include <string_view>

namespace quillora {

// The length the writer sees in the editor's counts: UTF-16 units without white space (the
// page's `\s`, which includes the ideographic space used to indent Chinese paragraphs).
std::size_t writtenChars(std::string_view text);

}  // namespace quillora
