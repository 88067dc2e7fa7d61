#pragma once
#include <stdexcept>
#include <string>

#include "actions/lang.h"

namespace quillora {

// Why an action was refused. `code` goes to the client as errCode; `message` is shown to the
// user in their language. `httpStatus` stays 200 for refusals of the action itself so that
// the client's reply hooks see them; transport-level refusals use 4xx.
struct ActionError : std::exception {
  int httpStatus;
  std::string code;
  Text message;
  ActionError(std::string c, Text m, int status = 200)
      : httpStatus(status), code(std::move(c)), message(std::move(m)) {}
  const char* what() const noexcept override { return message.en.c_str(); }
};

namespace errors {

ActionError missingParam(const std::string& name);
ActionError wrongType(const std::string& name, const char* zhType, const char* enType);
ActionError invalidParam(const std::string& name, Text why);
ActionError notFound(Text what);  // "what" names the record, e.g. {"文章", "article"}
ActionError emptyTitle();
ActionError tooLong(const std::string& name, std::size_t limit);
ActionError notPermutation(const std::string& name);

extern const Text kArticle;
extern const Text kChapter;
extern const Text kParagraph;
extern const Text kVersion;
extern const Text kAttachment;
extern const Text kTemplate;

}  // namespace errors
}  // namespace quillora
