/*
 * Registers templates.list, which ignores its context and parameters and returns the built-in
 * templates.
 */
#include "actions/registry.h"
#include "templates/builtin_templates.h"

namespace quillora {

void registerTemplateActions(ActionRegistry& r) {
  r.add("templates.list", [](ActionContext&, const Params&) { return builtinTemplates(); });
}

}  // namespace quillora
