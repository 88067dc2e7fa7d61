/*
 * Refuses request heads whose framing two parsers could read differently, and decodes the
 * origin-form target. checkRawHead scans the raw bytes for NUL, bare CR and folded lines.
 * checkFramingFields counts Content-Length and Transfer-Encoding among the parsed fields.
 * decodeTarget splits at the first '?' and percent-decodes only the path. Each returns nothing
 * when its input passes.
 */
#include "http/request_framing.h"

#include <cctype>

namespace quillora {

namespace {

bool isDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<FramingFault> checkRawHead(std::string_view head) {
  for (std::size_t i = 0; i < head.size(); ++i) {
    char c = head[i];
    if (c == '\0') return FramingFault::ControlCharacter;
    // A CR is allowed only as the first half of CRLF, so a CR as the head's last byte is refused
    // too.
    if (c == '\r' && (i + 1 >= head.size() || head[i + 1] != '\n')) return FramingFault::ControlCharacter;
    // A line that starts with white space continues the one before it.
    if (c == '\n' && i + 1 < head.size() && (head[i + 1] == ' ' || head[i + 1] == '\t')) return FramingFault::ObsoleteFold;
  }
  return std::nullopt;
}

std::optional<FramingFault> checkFramingFields(const HttpHeaders& headers) {
  std::size_t lengths = 0, codings = 0;
  std::string_view length, coding;
  for (const auto& [name, value] : headers.fields()) {
    if (equalsIgnoringCase(name, "Content-Length")) {
      ++lengths;
      length = value;
    } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
      ++codings;
      coding = value;
    }
  }
  if (lengths && codings) return FramingFault::LengthAndChunked;
  // One field holding a list such as "5, 5" counts as several lengths and is refused even when the
  // values agree.
  if (lengths > 1 || (lengths == 1 && trim(length).find(',') != std::string_view::npos)) return FramingFault::SeveralLengths;
  if (lengths == 1 && !isDigits(trim(length))) return FramingFault::BadLength;
  // The comparison ignores case after trimming, so " Chunked " passes while "gzip, chunked" is
  // refused.
  if (codings > 1 || (codings == 1 && !equalsIgnoringCase(trim(coding), "chunked"))) return FramingFault::UnknownTransferCoding;
  return std::nullopt;
}

std::optional<DecodedTarget> decodeTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  DecodedTarget out;
  std::string_view path = target;
  if (auto q = target.find('?'); q != std::string_view::npos) {
    path = target.substr(0, q);
    out.query = std::string(target.substr(q + 1));
  }
  out.path.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      // An escape needs two more characters: for "/a%4", i is 2 and the size is 4, so i + 2 >= 4
      // and the target is refused.
      if (i + 2 >= path.size()) return std::nullopt;
      int hi = hexValue(path[i + 1]), lo = hexValue(path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // Checked after decoding, so "%0A" is refused just as a raw LF would be; bytes from 0x80
    // upwards pass through unchanged.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    out.path += c;
  }
  return out;
}

}  // namespace quillora
