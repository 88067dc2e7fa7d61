/*
 * Turns an import request into chapters and paragraphs, taken either from pasted text ("content")
 * or from a base64-encoded Word file ("docx"), enforcing the import limits with bilingual errors.
 * readImportSource picks the source. For a Word file, fromDocx bounds the encoded size, decodes
 * it, reads the document under character and paragraph caps, and then checks the length of its
 * plain text. Both paths refuse a result with no chapters. importPreview summarises a source as
 * character counts per chapter and, for Word files, its first non-blank lines.
 */
#include "actions/import_source.h"

#include <cstdio>

#include "actions/action_error.h"
#include "actions/content_limits.h"
#include "text/char_count.h"
#include "text/chapter_headings.h"
#include "text/docx_import.h"
#include "text/xml_stream.h"
#include "text/utf8.h"
#include "util/base64.h"

namespace quillora {

namespace {

// The Chinese messages write the limit as fixed text, and this assertion keeps that text and the
// constant in step.
static_assert(kImportLimitChars == 2000000, "the messages below name the limit in words");

// Paragraphs a Word document may hold, empty ones included. Even the longest text an import
// takes would need a paragraph for every 4 characters, blank lines counted as paragraphs, to
// reach it: dialogue-heavy novels average a few dozen characters a paragraph. The reader holds
// every paragraph until the end, so without a bound a small file of empty paragraphs would
// fill the memory.
constexpr std::size_t kImportDocxParagraphs = kImportLimitChars / 4;

// The preview shows at most 8 lines, each cut to at most 600 bytes.
constexpr std::size_t kFirstLines = 8;
constexpr std::size_t kFirstLineBytes = 600;

// 2345678 → "2,345,678", as both languages write large counts.
std::string grouped(std::size_t n) {
  // A comma goes before each digit whose distance from the end is a multiple of 3: for 7 digits,
  // before the digits at i=1 and i=4.
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// One decimal, in units of 1024×1024 bytes; 1572864 bytes gives "1.5".
std::string megabytes(std::size_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buf;
}

// The English message takes its limit from the constant, while the Chinese one relies on the
// assertion above.
ActionError textTooLong(std::size_t chars) {
  return {"TOO_LONG",
          {"导入的文本有 " + grouped(chars) + " 字，超过上限 200 万字，请拆分后分别导入",
           "The text has " + grouped(chars) + " characters, more than the limit of " + grouped(kImportLimitChars) +
               "; please split it and import the parts separately"}};
}

ActionError docxError(const DocxError& e) {
  // TooLarge breaks out to the message after the switch.
  switch (e.kind) {
    case DocxError::NotAZip:
      return {"BAD_DOCX",
              {"无法作为 Word 文档（.docx）打开：文件不是 zip 压缩包，或已损坏。旧的 .doc 文件或加密的文档，请先在 Word 或 WPS 中另存为 .docx",
               "This cannot be opened as a Word document (.docx): it is not a zip archive, or it is damaged. Save an old "
               ".doc or an encrypted document as .docx in Word or WPS first"}};
    case DocxError::Damaged:
      return {"BAD_DOCX", {"Word 文档已损坏：压缩包里的内容无法解压", "The Word document is damaged: its contents cannot be unpacked"}};
    case DocxError::NoDocument:
      return {"BAD_DOCX", {"这个压缩包不是 Word 文档：其中没有正文", "This zip archive is not a Word document: it has no body text part"}};
    case DocxError::BadXml:
      return {"BAD_DOCX",
              {"Word 文档已损坏：" + e.part + " 第 " + std::to_string(e.line) + " 行有误",
               "The Word document is damaged: " + e.part + " has an error on line " + std::to_string(e.line)}};
    case DocxError::TooDeep:
      return {"BAD_DOCX",
              {"Word 文档的结构嵌套超过 " + std::to_string(kMaxXmlDepth) +
                   " 层，正常的文档不会这样，无法导入。请在 Word 或 WPS 中打开后另存为 .docx 再试",
               "The Word document is nested more than " + std::to_string(kMaxXmlDepth) +
                   " levels deep, which no ordinary document is, so it cannot be imported. Open it in Word or WPS, "
                   "save it as .docx again and retry"}};
    case DocxError::TooManyParagraphs:
      return {"TOO_LONG",
              {"Word 文档有超过 " + grouped(kImportDocxParagraphs) + " 个段落（空段落也算），超过导入上限，请拆分后分别导入",
               "The Word document has more than " + grouped(kImportDocxParagraphs) +
                   " paragraphs (empty ones included), more than an import takes; please split it and import the parts "
                   "separately"}};
    case DocxError::TooLarge:
      break;
  }
  return {"TOO_LONG",
          {"Word 文档的文字超过上限 200 万字，请拆分后分别导入",
           "The Word document holds more than " + grouped(kImportLimitChars) +
               " characters of text; please split it and import the parts separately"}};
}

// Lines that are blank after trimming are skipped and do not count toward the 8; reading stops at
// the end of the text.
std::vector<std::string> firstLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size() && lines.size() < kFirstLines) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = trimBlanks(std::string_view(text).substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    if (!line.empty()) lines.emplace_back(utf8::cutAtBoundary(line, kFirstLineBytes));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

ImportSource fromDocx(const std::string& encoded, const ImportTitles& titles) {
  // Base64 turns each 3 bytes into 4 characters, so (n+2)/3*4 is the padded encoded length of n
  // bytes; 10 bytes gives 16. A longer string must decode to more than kImportDocxBytes, so it is
  // refused before decoding. The size it reports, encoded/4*3, ignores padding.
  if (encoded.size() > (kImportDocxBytes + 2) / 3 * 4)
    throw ActionError("TOO_LONG", {"Word 文件有 " + megabytes(encoded.size() / 4 * 3) + " MB，上限 " + megabytes(kImportDocxBytes) + " MB",
                                   "The Word file is " + megabytes(encoded.size() / 4 * 3) + " MB; the limit is " +
                                       megabytes(kImportDocxBytes) + " MB"});
  std::optional<std::string> bytes = decodeBase64(encoded);
  if (!bytes) throw errors::invalidParam("docx", {"不是有效的 base64 数据", "not valid base64 data"});
  DocxText doc;
  try {
    // Three bytes of UTF-8 per UTF-16 unit at most, so the limit in characters is surely covered.
    doc = readDocx(*bytes, {kImportLimitChars * 3, kImportDocxParagraphs});
  } catch (const DocxError& e) {
    throw docxError(e);
  }
  // The read cap is in UTF-8 bytes, so text can pass it and still be too long: 3,000,000 ASCII
  // bytes are 3,000,000 characters, over the limit. Hence this second check.
  std::string plain = docxPlainText(doc);
  std::size_t length = utf8::utf16Length(plain);
  if (length > kImportLimitChars) throw textTooLong(length);
  // The chapters come from the document's structure, while the preview lines come from its plain
  // text.
  ImportSource out{splitDocx(doc, titles), firstLines(plain)};
  if (out.text.chapters.empty())
    throw ActionError("BAD_PARAM", {"Word 文档里没有文字", "The Word document holds no text"});
  return out;
}

}  // namespace

ImportSource readImportSource(const Params& p, Lang lang) {
  // With English, the splitter's chapter titles come from these two strings; otherwise the
  // ImportTitles defaults apply.
  const ImportTitles titles = lang == Lang::En ? ImportTitles{"Opening", "Text"} : ImportTitles{};
  if (p.has("docx")) {
    // Giving both sources is refused rather than preferring one.
    if (p.has("content"))
      throw errors::invalidParam("docx", {"不能与 content 同时给出", "give either content or docx, not both"});
    return fromDocx(p.str("docx"), titles);
  }
  std::string content = p.str("content");
  // The length is measured before splitting, so an oversized text is refused before any work on
  // it.
  std::size_t length = utf8::utf16Length(content);
  if (length > kImportLimitChars) throw textTooLong(length);
  // Pasted text carries no first lines, so its preview has no "firstLines" key.
  ImportSource out{splitImportText(content, titles), {}};
  if (out.text.chapters.empty()) throw ActionError("BAD_PARAM", {"导入的文本为空", "The text to import is empty"});
  return out;
}

json importPreview(const ImportSource& source) {
  json chapters = json::array();
  std::size_t total = 0;
  for (const auto& ch : source.text.chapters) {
    std::size_t chars = 0;
    // A chapter's count is the sum of writtenChars over its paragraphs, and the total is the sum
    // over all chapters.
    for (const auto& para : ch.paragraphs) chars += writtenChars(para);
    total += chars;
    chapters.push_back({{"title", ch.title}, {"chars", chars}});
  }
  json out = {{"chapters", std::move(chapters)}, {"chars", total}};
  if (!source.firstLines.empty()) out["firstLines"] = source.firstLines;
  return out;
}

}  // namespace quillora
