/*
 * Implements the typed parameter reads. Each accessor checks, in order, that the value is present
 * (null counts as absent), its JSON type, that text has no NUL, and then a rule for its kind. Any
 * failure throws an ActionError naming the parameter. title also trims ASCII whitespace and then
 * full-width spaces from both ends.
 */
#include "actions/params.h"

#include <unordered_set>

#include "actions/action_error.h"
#include "text/utf8.h"

namespace quillora {

namespace {
// The id limit counts bytes, while the title limit counts UTF-16 units.
constexpr std::size_t kMaxIdBytes = 128;
constexpr std::size_t kMaxTitleChars = 500;

std::string trimmed(const std::string& s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  // A string made only of ASCII whitespace becomes empty.
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(ws);
  std::string out = s.substr(b, e - b + 1);
  // Full-width spaces are blank to a Chinese writer too.
  const std::string ideo = "\xE3\x80\x80";
  while (out.rfind(ideo, 0) == 0) out.erase(0, ideo.size());
  // The full-width spaces are stripped only after the ASCII whitespace. An ASCII space that sits
  // inside a run of full-width spaces therefore stays.
  while (out.size() >= ideo.size() && out.compare(out.size() - ideo.size(), ideo.size(), ideo) == 0)
    out.erase(out.size() - ideo.size());
  return out;
}
// A NUL would cut the text short in some readers and is never part of a writer's text.
std::string checkedText(const char* name, const json& v) {
  std::string s = v.get<std::string>();
  if (s.find('\0') != std::string::npos)
    throw errors::invalidParam(name, {"文本中不能有空字符（NUL）", "the text must not contain a NUL character"});
  return s;
}
}  // namespace

std::string Params::id(const char* name) const {
  if (!has(name)) throw errors::missingParam(name);
  const json& v = j_.at(name);
  if (!v.is_string()) throw errors::wrongType(name, "字符串", "a string");
  std::string s = checkedText(name, v);
  // The NUL check runs first, so an empty id is then reported as missing rather than as wrong.
  if (s.empty()) throw errors::missingParam(name);
  if (s.size() > kMaxIdBytes) throw errors::invalidParam(name, {"标识过长", "the id is too long"});
  return s;
}

std::string Params::str(const char* name) const {
  if (!has(name)) throw errors::missingParam(name);
  const json& v = j_.at(name);
  if (!v.is_string()) throw errors::wrongType(name, "字符串", "a string");
  return checkedText(name, v);
}

std::optional<std::string> Params::optStr(const char* name) const {
  if (!has(name)) return std::nullopt;
  const json& v = j_.at(name);
  if (!v.is_string()) throw errors::wrongType(name, "字符串", "a string");
  return checkedText(name, v);
}

std::optional<bool> Params::optBool(const char* name) const {
  if (!has(name)) return std::nullopt;
  const json& v = j_.at(name);
  if (!v.is_boolean()) throw errors::wrongType(name, "布尔值", "true or false");
  return v.get<bool>();
}

std::optional<long long> Params::optPositiveInt(const char* name) const {
  if (!has(name)) return std::nullopt;
  const json& v = j_.at(name);
  // A float is accepted only when it holds a whole number: 3.0 gives 3, while 2.5 is refused.
  if (!v.is_number_integer() && !(v.is_number_float() && v.get<double>() == static_cast<long long>(v.get<double>())))
    throw errors::wrongType(name, "整数", "an integer");
  long long n = v.is_number_integer() ? v.get<long long>() : static_cast<long long>(v.get<double>());
  // 0 and negative numbers are refused after the type check.
  if (n < 1) throw errors::invalidParam(name, {"必须大于 0", "must be at least 1"});
  return n;
}

std::vector<std::string> Params::idList(const char* name) const {
  if (!has(name)) throw errors::missingParam(name);
  const json& v = j_.at(name);
  if (!v.is_array()) throw errors::wrongType(name, "字符串数组", "a list of ids");
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& e : v) {
    // Each element must be a non-empty string. A repeated id fails as not a permutation, and an
    // empty list is accepted.
    if (!e.is_string() || e.get<std::string>().empty()) throw errors::wrongType(name, "字符串数组", "a list of ids");
    std::string s = checkedText(name, e);
    if (!seen.insert(s).second) throw errors::notPermutation(name);
    out.push_back(std::move(s));
  }
  return out;
}

std::string Params::title(const char* name) const {
  // str() runs first, so a missing or non-string title gets those errors. A title that is blank
  // after trimming raises emptyTitle.
  std::string t = trimmed(str(name));
  if (t.empty()) throw errors::emptyTitle();
  if (utf8::utf16Length(t) > kMaxTitleChars) throw errors::tooLong(name, kMaxTitleChars);
  return t;
}

}  // namespace quillora
