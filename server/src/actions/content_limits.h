#pragma once
#include <cstddef>
#include <string>

#include "actions/action_error.h"
#include "text/utf8.h"

namespace quillora {

// The text limits the editor enforces, checked again here so no other caller can store more.
constexpr std::size_t kParagraphLimitChars = 100000;
constexpr std::size_t kAttachmentLimitChars = 200000;
// A whole novel in one import; the list page refuses longer texts before sending them.
constexpr std::size_t kImportLimitChars = 2000000;

inline void checkContent(const std::string& content, std::size_t limit) {
  if (utf8::utf16Length(content) > limit) throw errors::tooLong("content", limit);
}

}  // namespace quillora
