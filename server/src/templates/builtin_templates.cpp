/*
 * Holds the built-in article templates as one JSON text, parsed once on first use into a static
 * that every lookup reads. Each template has an id and a name, desc and Markdown summary given per
 * language. It also has an ordered list of attachment slots, each with a type, a name and a
 * context label. findTemplate scans the list by id, and templateOfArticle first maps an empty id
 * to "novel". localizedText picks one language out of any of these texts.
 */
#include "templates/builtin_templates.h"

namespace quillora {

namespace {
// Four templates in display order: novel, short_story, essay, screenplay. A type may recur across
// templates, as characters does in novel and short_story, but within one template each type
// appears once.
const char* kTemplatesJson = R"JSON([
  {
    "id": "novel",
    "name": {"zh": "长篇小说", "en": "Novel"},
    "desc": {"zh": "分章节写作的长篇故事，附大纲、人物与世界观设定", "en": "A long story written chapter by chapter, with outline, characters and world notes"},
    "summary": {
      "zh": "适合**连载与长篇**创作。\n\n- **大纲**：故事主线与各章走向\n- **人物设定**：主要角色的性格、动机与关系\n- **世界观设定**：时代、地理、规则与势力\n\nAI 审阅段落时会参考这些附件，保持人物与设定前后一致。",
      "en": "For **serials and long fiction**.\n\n- **Outline**: the main plot and where each chapter goes\n- **Characters**: personalities, motives and relationships\n- **Worldbuilding**: era, places, rules and factions\n\nThe AI reviewer reads these attachments to keep characters and setting consistent."
    },
    "attachments": [
      {"type": "outline", "name": {"zh": "大纲", "en": "Outline"}, "contextLabel": {"zh": "故事大纲", "en": "Story outline"}},
      {"type": "characters", "name": {"zh": "人物设定", "en": "Characters"}, "contextLabel": {"zh": "人物设定", "en": "Characters"}},
      {"type": "worldbuilding", "name": {"zh": "世界观设定", "en": "Worldbuilding"}, "contextLabel": {"zh": "世界观设定", "en": "Worldbuilding"}}
    ]
  },
  {
    "id": "short_story",
    "name": {"zh": "短篇小说", "en": "Short story"},
    "desc": {"zh": "一气呵成的短篇故事，附构思与人物", "en": "A story told in one sitting, with premise and characters"},
    "summary": {
      "zh": "适合**万字以内**的短篇。\n\n- **构思**：核心冲突、转折与结尾\n- **人物**：出场人物的简要设定\n\n篇幅短，每个段落都要为结尾服务。",
      "en": "For stories **under about 10,000 words**.\n\n- **Premise**: the core conflict, the turn and the ending\n- **Characters**: brief notes on who appears\n\nIn a short piece every paragraph has to earn its place."
    },
    "attachments": [
      {"type": "premise", "name": {"zh": "构思", "en": "Premise"}, "contextLabel": {"zh": "故事构思", "en": "Premise"}},
      {"type": "characters", "name": {"zh": "人物", "en": "Characters"}, "contextLabel": {"zh": "人物设定", "en": "Characters"}}
    ]
  },
  {
    "id": "essay",
    "name": {"zh": "散文 / 文章", "en": "Essay / article"},
    "desc": {"zh": "观点清晰的文章或随笔，附中心论点与参考资料", "en": "An essay or article with a clear point, with thesis and references"},
    "summary": {
      "zh": "适合**随笔、评论与非虚构**写作。\n\n- **中心论点**：这篇文章想让读者记住的一句话\n- **参考资料**：引文、数据与出处\n\nAI 审阅时会检查论证是否紧扣论点。",
      "en": "For **essays, opinion and non-fiction**.\n\n- **Thesis**: the one sentence the reader should remember\n- **References**: quotations, figures and sources\n\nThe AI reviewer checks that the argument serves the thesis."
    },
    "attachments": [
      {"type": "thesis", "name": {"zh": "中心论点", "en": "Thesis"}, "contextLabel": {"zh": "中心论点", "en": "Thesis"}},
      {"type": "references", "name": {"zh": "参考资料", "en": "References"}, "contextLabel": {"zh": "参考资料", "en": "References"}}
    ]
  },
  {
    "id": "screenplay",
    "name": {"zh": "剧本", "en": "Screenplay"},
    "desc": {"zh": "按场次写作的影视或舞台剧本，附梗概、人物表与分场大纲", "en": "A film or stage script written scene by scene, with logline, cast and scene outline"},
    "summary": {
      "zh": "适合**影视、短剧与舞台剧**。\n\n- **故事梗概**：一两句话讲清故事\n- **人物表**：角色与关系\n- **分场大纲**：每场的地点、人物与目的\n\n每章可作为一幕，每段可作为一场。",
      "en": "For **film, series and stage**.\n\n- **Logline**: the story in one or two sentences\n- **Cast**: characters and relationships\n- **Scene outline**: place, people and purpose of each scene\n\nUse a chapter per act and a paragraph per scene."
    },
    "attachments": [
      {"type": "logline", "name": {"zh": "故事梗概", "en": "Logline"}, "contextLabel": {"zh": "故事梗概", "en": "Logline"}},
      {"type": "cast", "name": {"zh": "人物表", "en": "Cast"}, "contextLabel": {"zh": "人物表", "en": "Cast"}},
      {"type": "scenes", "name": {"zh": "分场大纲", "en": "Scene outline"}, "contextLabel": {"zh": "分场大纲", "en": "Scene outline"}}
    ]
  }
])JSON";
}  // namespace

const nlohmann::json& builtinTemplates() {
  // A function-local static is initialized once, even when first calls race, and lasts for the
  // program. Pointers handed out by findTemplate therefore stay valid.
  static const nlohmann::json list = nlohmann::json::parse(kTemplatesJson);
  return list;
}

const nlohmann::json* findTemplate(const std::string& id) {
  // A linear scan where the first template whose id equals the given string wins; every entry has
  // an id, so the read is defined.
  for (const auto& t : builtinTemplates())
    if (t["id"] == id) return &t;
  return nullptr;
}

const nlohmann::json* templateOfArticle(const std::string& templateId) {
  // An empty id means "novel"; an unknown non-empty id gives null rather than a fallback.
  return findTemplate(templateId.empty() ? "novel" : templateId);
}

// A plain string comes back unchanged. An object gives first's value, or second's when first is
// missing or empty. For example, with first "fr" and second "en" it gives the English text. Null,
// numbers and arrays give an empty string.
std::string localizedText(const nlohmann::json& text, const char* first, const char* second) {
  if (text.is_string()) return text.get<std::string>();
  if (!text.is_object()) return {};
  std::string v = text.value(first, "");
  return v.empty() ? text.value(second, "") : v;
}

}  // namespace quillora
