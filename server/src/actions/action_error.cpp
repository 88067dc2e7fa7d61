/*
 * Builds the refusals that actions throw, each pairing an errCode with a Chinese and an English
 * message. The helpers compose their text from a parameter name, a limit, or one of the record
 * nouns defined here, which notFound places into its sentence.
 */
#include "actions/action_error.h"

namespace quillora::errors {

const Text kArticle{"文章", "article"};
const Text kChapter{"章节", "chapter"};
const Text kParagraph{"段落", "paragraph"};
const Text kVersion{"版本", "version"};
const Text kAttachment{"附件", "attachment"};
const Text kTemplate{"模板", "template"};

ActionError missingParam(const std::string& name) {
  return {"BAD_PARAM", {"缺少参数 " + name + "，请刷新页面后重试", "Missing parameter " + name + "; please reload the page and try again"}};
}

ActionError wrongType(const std::string& name, const char* zhType, const char* enType) {
  return {"BAD_PARAM", {"参数 " + name + " 应为" + zhType, "Parameter " + name + " must be " + enType}};
}

ActionError invalidParam(const std::string& name, Text why) {
  return {"BAD_PARAM", {"参数 " + name + " 无效：" + why.zh, "Invalid parameter " + name + ": " + why.en}};
}

// The zh noun is put straight before the sentence, and the en noun follows "This", so kArticle
// gives "This article does not exist or was deleted; please reload and try again".
ActionError notFound(Text what) {
  return {"NOT_FOUND",
          {what.zh + "不存在或已被删除，请刷新后重试", "This " + what.en + " does not exist or was deleted; please reload and try again"}};
}

ActionError emptyTitle() { return {"BAD_PARAM", {"标题不能为空", "The title must not be empty"}}; }

// The limit is printed in both languages with std::to_string, so tooLong("name", 200) says "at
// most 200 characters".
ActionError tooLong(const std::string& name, std::size_t limit) {
  return {"TOO_LONG",
          {name + " 过长，最多 " + std::to_string(limit) + " 个字符", name + " is too long; at most " + std::to_string(limit) + " characters"}};
}

ActionError notPermutation(const std::string& name) {
  return {"BAD_PARAM",
          {"排序列表 " + name + " 必须恰好包含现有的全部条目，请刷新后重试",
           "The order " + name + " must list every existing entry exactly once; please reload and try again"}};
}

}  // namespace quillora::errors
