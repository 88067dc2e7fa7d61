#pragma once
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>

namespace quillora::fake {

// The answers of model "fake-novel", worked out from the request so that tests can see what
// the service sent:
// - a chapter pass (a user message with "[¶n]" marks): a JSON object whose summary names the
//   chapter ("第N章摘要：" and the first 12 characters of its text) and whose facts are the
//   marks 【kind|subject|fact】 in its text, each with the paragraph it is in;
//   a text holding 〔坏回复〕 gets prose instead every time, one holding 〔坏一次〕 only the
//   first time;
// - any other request (the final pass): a review whose consistency list repeats each line of
//   the story memory it was given, its places "（第N章第M段）" written as links "#chN-pM".
class NovelScript {
 public:
  std::string reply(const nlohmann::json& body);

 private:
  std::mutex mu_;
  std::map<std::string, int> seen_;  // texts marked 〔坏一次〕, by how often they came
};

}  // namespace quillora::fake
