/*
 * Builds an EPUB 3 book in memory from an ExportArticle: exportEpub adds the container, package
 * document, navigation document, stylesheet, front page and one page per chapter to a ZipWriter,
 * then returns the finished archive. Every reference to a chapter page goes through chapterFile
 * with the same index, so manifest items, spine entries, navigation links and zip entries line up.
 * Blank titles fall back to the labels through bookTitle and chapterTitle, which all pages share.
 * Each XHTML page is built by pageStart, then element calls, then pageEnd, all appending to one
 * string, with text escaped by appendXml.
 */
#include "text/epub_export.h"

#include <cstdio>

#include "text/xml_text.h"
#include "text/zip_writer.h"

namespace quillora {

namespace {

// Points readers at EPUB/package.opf, which must match the path exportEpub stores the package
// document under.
constexpr const char* kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
    "</container>";

std::string styleSheet(const std::string& language) {
  // Only the exact tag "en" gets the narrower first-line indent; any other tag, including an empty
  // one, gets 2em.
  std::string indent = language == "en" ? "1.5em" : "2em";
  return "body { margin: 0 5%; line-height: 1.7; }\n"
         "h1 { text-align: center; margin: 1.5em 0 1em; font-size: 1.4em; }\n"
         "h1.title { font-size: 1.8em; margin-top: 3em; }\n"
         "p.description { text-align: center; text-indent: 0; color: #555; }\n"
         "h2 { font-size: 1.2em; margin: 1.5em 0 0.8em; }\n"
         "p { margin: 0 0 0.4em; text-indent: " + indent + "; }\n";
}

std::string chapterFile(std::size_t i) {
  char buf[32];
  // Numbers are 1-based and padded to four digits, so index 0 gives "chapter-0001.xhtml" and names
  // sort in reading order up to 9999 chapters.
  std::snprintf(buf, sizeof buf, "chapter-%04zu.xhtml", i + 1);
  return buf;
}

std::string chapterTitle(const ExportArticle& a, const ExportLabels& labels, std::size_t i) {
  const auto& t = a.chapters[i].title;
  // With the default labels, a blank title at index 2 becomes "第 3 章".
  return isBlank(t) ? labels.untitledChapterBefore + std::to_string(i + 1) + labels.untitledChapterAfter : t;
}

std::string bookTitle(const ExportArticle& a, const ExportLabels& labels) {
  return isBlank(a.title) ? labels.untitled : a.title;
}

// Leaves the section, body and html elements open, so pageEnd must follow. The epubType is
// appended without escaping; the callers here pass fixed literals.
void pageStart(std::string& out, const std::string& language, const std::string& title, const char* epubType) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"";
  out += language + "\" lang=\"" + language + "\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>";
  appendXml(out, title);
  out += "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n<body>\n<section epub:type=\"";
  out += epubType;
  out += "\">\n";
}

void pageEnd(std::string& out) { out += "</section>\n</body>\n</html>\n"; }

// The open and close markup is appended verbatim; only text is escaped.
void element(std::string& out, const char* open, const char* close, std::string_view text) {
  out += open;
  appendXml(out, text);
  out += close;
}

void lines(std::string& out, const std::string& text) {
  // Each non-blank line becomes its own paragraph, so a text holding only blanks adds nothing.
  for (const auto& line : textLines(text)) element(out, "<p>", "</p>\n", line);
}

std::string frontPage(const ExportArticle& a, const ExportLabels& labels, const std::string& language) {
  std::string out;
  pageStart(out, language, bookTitle(a, labels), "titlepage");
  element(out, "<h1 class=\"title\">", "</h1>\n", bookTitle(a, labels));
  if (!isBlank(a.description)) element(out, "<p class=\"description\">", "</p>\n", a.description);
  for (const auto& att : a.attachments) {
    // An attachment holding only blanks gets no heading either.
    if (isBlank(att.content)) continue;
    element(out, "<h2>", "</h2>\n", labels.attachmentPrefix + att.label);
    lines(out, att.content);
  }
  pageEnd(out);
  return out;
}

std::string chapterPage(const ExportArticle& a, const ExportLabels& labels, const std::string& language, std::size_t i) {
  std::string out;
  // A capacity hint of 512 bytes for the page frame plus 16 per paragraph for tags; escaping can
  // still make the string grow past it.
  std::size_t size = 512;
  for (const auto& p : a.chapters[i].paragraphs) size += p.size() + 16;
  out.reserve(size);
  pageStart(out, language, chapterTitle(a, labels, i), "chapter");
  element(out, "<h1>", "</h1>\n", chapterTitle(a, labels, i));
  for (const auto& p : a.chapters[i].paragraphs) lines(out, p);
  pageEnd(out);
  return out;
}

std::string navDocument(const ExportArticle& a, const ExportLabels& labels, const std::string& language) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
      language + "\" lang=\"" + language + "\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>";
  appendXml(out, labels.contents);
  out += "</title>\n</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n";
  element(out, "<h1>", "</h1>\n<ol>\n", labels.contents);
  // A navigation list may not be empty: a book without chapters lists its front page.
  if (a.chapters.empty()) element(out, "<li><a href=\"front.xhtml\">", "</a></li>\n", bookTitle(a, labels));
  // Each link uses the same chapterFile name as its zip entry, so the link resolves.
  for (std::size_t i = 0; i < a.chapters.size(); ++i)
    element(out, ("<li><a href=\"" + chapterFile(i) + "\">").c_str(), "</a></li>\n", chapterTitle(a, labels, i));
  out += "</ol>\n</nav>\n</body>\n</html>\n";
  return out;
}

std::string packageDocument(const ExportArticle& a, const ExportLabels& labels, const EpubInfo& info) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"uid\" xml:lang=\"" +
                    info.language + "\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  element(out, "<dc:identifier id=\"uid\">", "</dc:identifier>\n", info.identifier);
  element(out, "<dc:title>", "</dc:title>\n", bookTitle(a, labels));
  out += "<dc:language>" + info.language + "</dc:language>\n";
  if (!isBlank(a.description)) element(out, "<dc:description>", "</dc:description>\n", a.description);
  out += "<meta property=\"dcterms:modified\">" + info.modified + "</meta>\n</metadata>\n<manifest>\n"
         "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
         "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n"
         "<item id=\"front\" href=\"front.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
  // Manifest ids "c1", "c2", … match the spine itemrefs below. front.xhtml always comes first in
  // the spine, so a book with no chapters still has one page.
  for (std::size_t i = 0; i < a.chapters.size(); ++i)
    out += "<item id=\"c" + std::to_string(i + 1) + "\" href=\"" + chapterFile(i) + "\" media-type=\"application/xhtml+xml\"/>\n";
  out += "</manifest>\n<spine>\n<itemref idref=\"front\"/>\n";
  for (std::size_t i = 0; i < a.chapters.size(); ++i) out += "<itemref idref=\"c" + std::to_string(i + 1) + "\"/>\n";
  out += "</spine>\n</package>\n";
  return out;
}

}  // namespace

std::string exportEpub(const ExportArticle& a, const ExportLabels& labels, const EpubInfo& info) {
  ZipWriter zip;
  zip.add("mimetype", "application/epub+zip", /*stored=*/true);
  zip.add("META-INF/container.xml", kContainer);
  zip.add("EPUB/package.opf", packageDocument(a, labels, info));
  zip.add("EPUB/nav.xhtml", navDocument(a, labels, info.language));
  zip.add("EPUB/style.css", styleSheet(info.language));
  zip.add("EPUB/front.xhtml", frontPage(a, labels, info.language));
  for (std::size_t i = 0; i < a.chapters.size(); ++i)
    zip.add("EPUB/" + chapterFile(i), chapterPage(a, labels, info.language, i));
  return zip.finish();
}

}  // namespace quillora
