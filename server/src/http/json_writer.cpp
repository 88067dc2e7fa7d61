/*
 * Serializes nlohmann::json values with its own string escaper, so strings holding invalid UTF-8
 * come out with replacement characters. Objects and arrays recurse through appendJson and scalars
 * use dump(). jsonSizeHint gives a rough length used only to reserve buffers.
 */
#include "http/json_writer.h"

#include <cstdio>

#include "text/utf8.h"

namespace quillora {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t validSeq(const std::string& s, std::size_t i) {
  std::size_t len = utf8::seqLen(static_cast<unsigned char>(s[i]));
  // A sequence that would run past the end returns 0, so a truncated tail becomes a replacement
  // character.
  if (len == 1 || i + len > s.size()) return 0;
  return utf8::isValid(std::string_view(s).substr(i, len)) ? len : 0;
}

void appendString(std::string& out, const std::string& s) {
  out += '"';
  std::size_t run = 0, i = 0;
  auto flush = [&] {
    // Plain ASCII is not copied byte by byte; flush appends the pending run s[run, i) in one call
    // before anything escaped is written.
    if (i > run) out.append(s, run, i - run);
  };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (std::size_t len = validSeq(s, i)) {
        i += len;
        continue;
      }
      flush();
      // Each invalid byte on its own becomes U+FFFD, and scanning resumes at the next byte.
      out += "\xEF\xBF\xBD";
      run = ++i;
      continue;
    }
    flush();
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
    }
    // The next run starts just past the escaped byte.
    run = ++i;
  }
  flush();
  out += '"';
}

}  // namespace

void appendJson(std::string& out, const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::string:
      appendString(out, v.get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        appendString(out, it.key());
        out += ':';
        appendJson(out, it.value());
      }
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        appendJson(out, e);
      }
      out += ']';
      return;
    }
    default:
      out += v.dump();  // numbers, booleans, null
  }
}

std::size_t jsonSizeHint(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::string:
      return v.get_ref<const std::string&>().size() + 2;
    case nlohmann::json::value_t::object: {
      std::size_t n = 2;
      // Each key adds 4 for its two quotes, the colon and a comma; scalars are guessed at 8.
      for (auto it = v.begin(); it != v.end(); ++it) n += it.key().size() + 4 + jsonSizeHint(it.value());
      return n;
    }
    case nlohmann::json::value_t::array: {
      std::size_t n = 2;
      for (const auto& e : v) n += 1 + jsonSizeHint(e);
      return n;
    }
    default:
      return 8;
  }
}

std::string toJson(const nlohmann::json& value) {
  std::string out;
  out.reserve(256);
  appendJson(out, value);
  return out;
}

}  // namespace quillora
