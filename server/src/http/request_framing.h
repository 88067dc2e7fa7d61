#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "http/http_message.h"

namespace quillora {

// Request shapes that two readers of the same bytes could frame differently (one sees a
// body where another sees the next request). Each is refused before anything runs.
enum class FramingFault {
  ObsoleteFold,          // a header line continued on the next line
  ControlCharacter,      // NUL or a CR not followed by LF in the head
  SeveralLengths,        // Content-Length more than once, or as a list
  BadLength,             // Content-Length that is not a plain number
  LengthAndChunked,      // both Content-Length and Transfer-Encoding
  UnknownTransferCoding  // any Transfer-Encoding but a single "chunked"
};

// The raw head, request line to the blank line.
std::optional<FramingFault> checkRawHead(std::string_view head);
// The parsed header fields.
std::optional<FramingFault> checkFramingFields(const HttpHeaders& headers);

struct DecodedTarget {
  std::string path;   // percent-decoded
  std::string query;  // as sent
};
// The origin-form target ("/path?query"), its path decoded. Nothing for another form, a
// broken escape, or an escape that decodes to a control character (NUL, CR, LF…).
std::optional<DecodedTarget> decodeTarget(std::string_view target);

}  // namespace quillora
