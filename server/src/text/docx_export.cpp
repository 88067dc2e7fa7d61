/*
 * Builds a .docx from six XML parts handed to a ZipWriter and returns the finished archive. Three
 * parts are fixed, styles depend on the language alone, and core properties and the body take the
 * article. The part names passed to zip.add must agree with the content types and relationships,
 * or the body, styles or metadata cannot be found. Article and label text enter the XML only
 * through appendXml.
 */
#include "text/docx_export.h"

#include "text/xml_text.h"
#include "text/zip_writer.h"

namespace quillora {

namespace {

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The two .rels parts take the rels default; body, styles and core properties need overrides
// naming their own types.
constexpr const char* kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "</Types>";

// The root points to the body and the core properties; the Ids need only differ within this part.
constexpr const char* kPackageRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
    "Target=\"docProps/core.xml\"/>"
    "</Relationships>";

constexpr const char* kDocumentRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// Any other code, "zh" and an empty or unknown one included, falls back to zh-CN.
std::string regionTag(const std::string& language) {
  if (language == "en") return "en-US";
  if (language == "ja") return "ja-JP";
  if (language == "ko") return "ko-KR";
  return "zh-CN";
}

// Body text in SimSun and headings in SimHei: the fonts Word on a Chinese Windows has, and the
// names other programs map to their own Song and Hei faces.
std::string styles(const std::string& language) {
  // en-US is no East Asian language, so English text still declares zh-CN for its East Asian runs.
  std::string eastAsianLang = language == "en" ? "zh-CN" : regionTag(language);
  std::string s = kXmlHead;
  s += "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
       "<w:docDefaults><w:rPrDefault><w:rPr>"
       "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"SimSun\" w:cs=\"Times New Roman\"/>"
       "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"
       "<w:lang w:val=\"en-US\" w:eastAsia=\"" + eastAsianLang + "\"/>"
       "</w:rPr></w:rPrDefault>"
       "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\" w:line=\"360\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
       "</w:docDefaults>"
       "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
       // A first line indented by two characters, as Chinese prose is set.
       + std::string(language == "en" ? "" : "<w:pPr><w:ind w:firstLineChars=\"200\" w:firstLine=\"480\"/></w:pPr>") +
       "</w:style>"
       "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
       "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:jc w:val=\"center\"/><w:spacing w:before=\"240\" w:after=\"240\"/>"
       "<w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/></w:pPr>"
       "<w:rPr><w:rFonts w:eastAsia=\"SimHei\"/><w:b/><w:sz w:val=\"44\"/><w:szCs w:val=\"44\"/></w:rPr></w:style>"
       "<w:style w:type=\"paragraph\" w:styleId=\"Subtitle\"><w:name w:val=\"Subtitle\"/><w:basedOn w:val=\"Normal\"/>"
       "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:jc w:val=\"center\"/><w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/></w:pPr>"
       "<w:rPr><w:color w:val=\"595959\"/></w:rPr></w:style>"
       "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
       "<w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"360\" w:after=\"240\"/>"
       "<w:ind w:firstLineChars=\"0\" w:firstLine=\"0\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
       "<w:rPr><w:rFonts w:eastAsia=\"SimHei\"/><w:b/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr></w:style>"
       "</w:styles>";
  return s;
}

// A null style omits pPr, so Normal applies; xml:space preserve keeps leading, trailing and
// repeated spaces.
void paragraph(std::string& out, const char* style, std::string_view text) {
  out += "<w:p>";
  if (style) {
    out += "<w:pPr><w:pStyle w:val=\"";
    out += style;
    out += "\"/></w:pPr>";
  }
  out += "<w:r><w:t xml:space=\"preserve\">";
  appendXml(out, text);
  out += "</w:t></w:r></w:p>";
}

void bodyLines(std::string& out, const std::string& text) {
  for (const auto& line : textLines(text)) paragraph(out, nullptr, line);
}

std::string document(const ExportArticle& a, const ExportLabels& labels) {
  // Only a reservation: 4096 bytes plus each paragraph's size and 128 for its tags, so two
  // 1000-byte paragraphs reserve 6352; attachments are not counted.
  std::size_t size = 4096;
  for (const auto& ch : a.chapters)
    for (const auto& p : ch.paragraphs) size += p.size() + 128;
  std::string out;
  out.reserve(size);
  out += kXmlHead;
  out += "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  paragraph(out, "Title", a.title);
  if (!isBlank(a.description)) paragraph(out, "Subtitle", a.description);
  bool anyAttachment = false;
  for (const auto& att : a.attachments) {
    // A blank attachment is left out with its heading; only written ones set anyAttachment.
    if (isBlank(att.content)) continue;
    anyAttachment = true;
    paragraph(out, "Heading1", labels.attachmentPrefix + att.label);
    bodyLines(out, att.content);
  }
  // The story starts on a page of its own after the side texts.
  if (anyAttachment && !a.chapters.empty()) out += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
  for (std::size_t i = 0; i < a.chapters.size(); ++i) {
    const auto& ch = a.chapters[i];
    // Numbered by position from 1, titled chapters counted: with labels "Chapter " and "", a blank
    // third chapter is "Chapter 3".
    paragraph(out, "Heading1",
              isBlank(ch.title) ? labels.untitledChapterBefore + std::to_string(i + 1) + labels.untitledChapterAfter : ch.title);
    // A stored paragraph may hold several lines, each of which becomes a Word paragraph.
    for (const auto& p : ch.paragraphs) bodyLines(out, p);
  }
  // A4 with 2.54 cm margins.
  out += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
         "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/>"
         "</w:sectPr></w:body></w:document>";
  return out;
}

// The title is written even when blank, the description only when it is not; "zh" gives
// dc:language zh-CN.
std::string coreProperties(const ExportArticle& a, const std::string& language) {
  std::string s = kXmlHead;
  s += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>";
  appendXml(s, a.title);
  s += "</dc:title>";
  if (!isBlank(a.description)) {
    s += "<dc:description>";
    appendXml(s, a.description);
    s += "</dc:description>";
  }
  s += "<dc:language>" + regionTag(language) + "</dc:language></cp:coreProperties>";
  return s;
}

}  // namespace

// Each part is added as one complete string, never streamed.
std::string exportDocx(const ExportArticle& a, const ExportLabels& labels, const std::string& language) {
  ZipWriter zip;
  zip.add("[Content_Types].xml", std::string(kXmlHead) + kContentTypes);
  zip.add("_rels/.rels", std::string(kXmlHead) + kPackageRels);
  zip.add("docProps/core.xml", coreProperties(a, language));
  zip.add("word/_rels/document.xml.rels", std::string(kXmlHead) + kDocumentRels);
  zip.add("word/styles.xml", styles(language));
  zip.add("word/document.xml", document(a, labels));
  return zip.finish();
}

}  // namespace quillora
