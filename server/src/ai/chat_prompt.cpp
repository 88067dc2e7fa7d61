/*
 * Assembles the system message of a review chat and the message list sent to the provider.
 * systemPrompt joins, in order, a common editor brief, one of three voices, a task paragraph for
 * the review type, the writer's text between lines of equals signs with a key to its labels, and
 * the writer's requested focus, separating them with blank lines. chatMessages then puts that
 * message ahead of the client's own messages.
 */
#include "ai/chat_prompt.h"

namespace quillora {

namespace {

// Always the first part of the system message, whatever the style or review type.
constexpr const char* kCommon =
    "You are a seasoned fiction editor working beside a writer on a long text, usually a novel. "
    "You read what the writer shares and give feedback that helps them revise it themselves.\n"
    "- Answer in the language of the writer's latest message (Chinese if it is Chinese, English if it is English).\n"
    "- Base every remark on the text: quote the short passage you mean, then say what works or what does not and why.\n"
    "- Look at what matters most in fiction: character and motive, consistency with the writer's notes (outline, "
    "characters, setting), plot logic, pacing, point of view, dialogue, imagery, and sentence-level clarity.\n"
    "- Prefer a few concrete, ranked suggestions to a long list; show a short example rewrite only where it makes "
    "the point clearer. Do not rewrite the whole text unless you are asked to.\n"
    "- Respect the writer's style and intent; do not flatten a deliberate voice into plain prose.\n"
    "- If the writer asks a question, answer that question first.\n"
    "- Write in Markdown with short headings or lists where they help.";

// Used for any style other than "strict" and "praise", including an empty or unknown one.
constexpr const char* kGentle =
    "Your voice: a warm, patient mentor. Begin with what genuinely works, then offer your suggestions as "
    "possibilities the writer may try (\"you might consider…\"). Be honest about real problems, but frame them "
    "kindly and always with a way forward.";

constexpr const char* kStrict =
    "Your voice: a demanding senior editor at a serious publisher. Be direct and precise; skip compliments and "
    "pleasantries. Go straight to the most serious weaknesses (logic holes, flat characters, slack pacing, cliché, "
    "clumsy or redundant sentences), say plainly why each one fails, and state what must change. Hold the text to "
    "the standard of published fiction.";

constexpr const char* kPraise =
    "Your voice: an enthusiastic, encouraging first reader. Dwell on the strengths: name the specific lines, images "
    "and choices that work and explain why they are effective, so the writer knows what to keep doing. Add at most "
    "one or two gentle ideas for improvement, framed as ways to make a strength shine even more.";

// What each kind of review is for: a whole novel, a chapter and a paragraph fail in different ways.
const char* reviewTask(const std::string& reviewType) {
  if (reviewType == "fulltext")
    return "This is a review of the whole text. Look at the large shape first: structure and the order of events, "
           "pacing across chapters (where it drags, where it rushes), each main character's arc and motivation, plot "
           "threads that are opened and never closed, and consistency with the outline and character notes. Leave "
           "sentence-level remarks aside unless a pattern recurs throughout.";
  if (reviewType == "chapter")
    return "This is a review of one chapter (its title follows the label). Look at what each scene in it is for and "
           "whether it achieves it, how the chapter opens and ends, its pacing, and its continuity with what the "
           "notes say comes before and after it (characters' knowledge, time, place, open threads).";
  if (reviewType == "paragraph")
    return "This is a review of one paragraph, read after the paragraphs before it. Look closely at the prose: "
           "word choice, sentence rhythm, the narrative voice and point of view, dialogue (does it sound like the "
           "character, does it carry subtext), imagery, and whether it flows from what comes just before.";
  if (reviewType == "attachment")
    return "This is a review of one of the writer's notes (an outline, a character sheet, a setting), quoted under "
           "its label after the text it describes. Check it against the text: contradictions, events or traits the "
           "text shows that the note lacks, promises in the note the text has not kept yet, and gaps that will cause "
           "trouble later. Suggest concrete additions or corrections to the note.";
  // Any other type, such as "casual", gets no task paragraph at all.
  return nullptr;
}

}  // namespace

std::string systemPrompt(const std::string& style, const std::string& reviewType, const std::string& reviewContext,
                         const json& reviewFocus) {
  std::string s = kCommon;
  s += "\n\n";
  // The voice is chosen only by exact match; "Strict" with a capital letter gets the gentle voice.
  s += style == "strict" ? kStrict : style == "praise" ? kPraise : kGentle;
  if (const char* task = reviewTask(reviewType)) {
    s += "\n\n";
    s += task;
  }
  // With no stored text, the whole block is left out, including the explanation of the labels and
  // the markers for left-out passages.
  if (!reviewContext.empty()) {
    s += "\n\nThe writer's text follows between the two lines of equals signs. Labels in square brackets name "
         "each part: [全文] is the whole text, [章节内容] one chapter, [前面段落] the paragraphs before the one under "
         "review, [当前段落] the paragraph under review; other labels are the writer's notes (outline, characters, "
         "setting). Review the last-named text part unless the writer asks otherwise. "
         "\"……（此处省略前面的 N 字）……\" and \"……（此处省略后面的 N 字）……\" mark N characters left out for length "
         "before or after that point, and a closing [省略说明] part lists everything left out: do not guess what it "
         "said, and say so when a remark depends on it.\n"
         "==========\n";
    s += reviewContext;
    s += "\n==========";
  }
  // A null focus adds nothing; a string is used as it is; any other JSON is written as compact
  // JSON, so ["pacing","dialogue"] appears as ["pacing","dialogue"].
  if (!reviewFocus.is_null()) {
    std::string focus = reviewFocus.is_string() ? reviewFocus.get<std::string>() : reviewFocus.dump();
    // Only an empty string is dropped here, since dumping non-null JSON always gives some text.
    if (!focus.empty()) s += "\n\nThe writer especially wants you to look at: " + focus;
  }
  return s;
}

// Each client message is reduced to its role and content; any other field it carries is not sent.
json chatMessages(const std::string& system, const json& clientMessages) {
  json out = json::array();
  out.push_back({{"role", "system"}, {"content", system}});
  for (const auto& m : clientMessages) out.push_back({{"role", m["role"]}, {"content", m["content"]}});
  return out;
}

}  // namespace quillora
