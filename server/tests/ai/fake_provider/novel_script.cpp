/*
 * Answers the fake provider's chat requests for the novel review tests by reading the request body
 * instead of calling a model. reply takes the last user message. One with "[¶" marks goes to
 * chapterPass, which builds a fenced JSON summary and fact list from that text. One without goes
 * to finalPass, which echoes the story memory found in the system message as a linked consistency
 * list. Two markers in the text make the chapter pass answer with prose instead: one every time,
 * the other only the first time that exact text arrives, counted under a mutex.
 */
#include "novel_script.h"

#include <regex>
#include <sstream>

namespace quillora::fake {

using json = nlohmann::json;

namespace {

// Returns the content of the last message with the given role, since each match overwrites out.
// Gives an empty string when the body has no messages array or no such message.
std::string messageOf(const json& body, const char* role) {
  if (!body.is_object() || !body.contains("messages") || !body["messages"].is_array()) return {};
  std::string out;
  for (const auto& m : body["messages"])
    if (m.is_object() && m.value("role", "") == role && m.contains("content") && m["content"].is_string())
      out = m["content"].get<std::string>();
  return out;
}

// The first `n` characters (code points) of `s`.
std::string firstChars(const std::string& s, std::size_t n) {
  std::size_t i = 0;
  while (i < s.size() && n > 0) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The step comes from the UTF-8 lead byte. For "第1章" the steps are 3, 1, 3, so n = 2 stops at
    // i = 4. The min below keeps a truncated last sequence from pushing i past the end.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    --n;
  }
  return s.substr(0, std::min(i, s.size()));
}

std::string chapterPass(const std::string& user) {
  std::smatch m;
  int chapter = 0;
  static const std::regex headZh(R"(\[第(\d+)章，共)"), headEn(R"(\[Chapter (\d+) of )");
  // chapter stays 0 when neither the Chinese nor the English heading is present.
  if (std::regex_search(user, m, headZh) || std::regex_search(user, m, headEn)) chapter = std::stoi(m[1]);
  std::size_t textAt = user.find("[¶");
  std::string text = textAt == std::string::npos ? user : user.substr(textAt);
  // Skips the first ']' and the character after it (the space in "[¶1] "), so firstPara starts at
  // the paragraph's own text.
  std::string firstPara = text.substr(text.find(']') + 2);
  firstPara = firstPara.substr(0, firstPara.find('\n'));

  json facts = json::array();
  static const std::regex para(R"(\[¶(\d+)\] )");
  static const std::regex mark("【([a-z]+)\\|([^|】]+)\\|([^】]+)】");
  // Each fact mark, with the paragraph whose mark comes last before it.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), mark); it != std::sregex_iterator(); ++it) {
    int paragraph = 0;
    // Rescans the text up to this mark each time, so the last "[¶n] " before the mark gives its
    // paragraph; a mark before any paragraph marker gets 0.
    std::string before = text.substr(0, static_cast<std::size_t>(it->position()));
    for (auto p = std::sregex_iterator(before.begin(), before.end(), para); p != std::sregex_iterator(); ++p)
      paragraph = std::stoi((*p)[1]);
    facts.push_back({{"kind", (*it)[1]}, {"subject", (*it)[2]}, {"fact", (*it)[3]}, {"paragraph", paragraph}});
  }
  json reply = {{"summary", "第" + std::to_string(chapter) + "章摘要：" + firstChars(firstPara, 12)},
                {"facts", facts},
                {"notes", json::array({"第" + std::to_string(chapter) + "章节奏平稳。"})}};
  // Wrapped as models often do, which the service must see through.
  return "```json\n" + reply.dump() + "\n```";
}

std::string finalPass(const std::string& system) {
  std::string out = "## 整书审阅\n全书结构完整。\n\n## 前后一致性\n";
  std::size_t memAt = system.find("[故事记忆]");
  if (memAt == std::string::npos) memAt = system.find("[Story memory]");
  // The search for the end marker starts at the memory heading. If no "\n---\n" follows, memEnd is
  // npos and the substr below takes everything to the end.
  std::size_t memEnd = system.find("\n---\n", memAt == std::string::npos ? 0 : memAt);
  if (memAt == std::string::npos) return out + "（没有收到故事记忆）\n";
  std::istringstream lines(system.substr(memAt, memEnd - memAt));
  static const std::regex cite(R"(（第(\d+)章第(\d+)段）)");
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("- ", 0) != 0) continue;
    // Only "- " bullet lines are kept, each place turned into a Markdown link; for example
    // （第12章第1段） becomes （[第12章第1段](#ch12-p1)）.
    out += std::regex_replace(line, cite, "（[第$1章第$2段](#ch$1-p$2)）") + "\n";
  }
  return out;
}

}  // namespace

std::string NovelScript::reply(const json& body) {
  const std::string user = messageOf(body, "user");
  if (user.find("[¶") == std::string::npos) return finalPass(messageOf(body, "system"));
  if (user.find("〔坏回复〕") != std::string::npos) return "好的，这一章写得不错，我很喜欢。";
  if (user.find("〔坏一次〕") != std::string::npos) {
    std::lock_guard<std::mutex> lock(mu_);
    // Post-increment means the first arrival of this exact text sees 0 and gets prose, while later
    // arrivals fall through to a normal chapter pass. The lock stops two concurrent requests from
    // both seeing 0.
    if (seen_[user]++ == 0) return "抱歉，我先说几句：这一章很好。";
  }
  return chapterPass(user);
}

}  // namespace quillora::fake
