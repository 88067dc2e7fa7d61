/*
 * Reads a .docx in three steps: the package relationships name the body part, the body's
 * relationships name its styles, and the body is then streamed through BodyHandler. Styles must
 * come first, since each paragraph's heading level and title flag are settled from the StyleBook
 * when the paragraph ends. Each part is inflated piece by piece into an XmlStream under a byte
 * cap, and WordprocessingML elements in both the transitional and the strict namespace are
 * accepted.
 */
#include "text/docx_reader.h"

#include <memory>
#include <optional>
#include <unordered_map>

#include "text/xml_stream.h"
#include "text/zip_reader.h"

namespace quillora {

namespace {

constexpr std::string_view kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kWStrict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr std::string_view kMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view kRels = "http://schemas.openxmlformats.org/package/2006/relationships";

// Small parts (relationships, styles) and the body, inflated: far beyond any real document,
// low enough that a crafted archive cannot occupy the service for long.
constexpr std::size_t kMaxSmallPart = 16u << 20;
// 16u << 20 is 16 MiB and 256u << 20 is 256 MiB.
constexpr std::size_t kMaxBodyPart = 256u << 20;

bool isW(const XmlName& n) { return n.ns == kW || n.ns == kWStrict; }
bool isW(const XmlName& n, std::string_view local) { return isW(n) && n.local == local; }

// Transitional first; an absent or empty value there falls through to the strict namespace.
std::string_view wAttr(const char** attrs, std::string_view local) {
  std::string_view v = xmlAttribute(attrs, kW, local);
  return v.empty() ? xmlAttribute(attrs, kWStrict, local) : v;
}

// Only one to three ASCII digits pass, so 0 to 999; "", "-1" or "1000" give nullopt.
std::optional<int> number(std::string_view s) {
  if (s.empty() || s.size() > 3) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// ---- package relationships ----------------------------------------------------------------

struct Relationship {
  std::string type, target;
};

class RelsHandler : public XmlHandler {
 public:
  std::vector<Relationship> rels;
  void start(const XmlName& name, const char** attrs) override {
    // External targets point outside the package, so they name no part.
    if (name.is(kRels, "Relationship") && xmlAttribute(attrs, "", "TargetMode") != "External")
      rels.push_back({std::string(xmlAttribute(attrs, "", "Type")), std::string(xmlAttribute(attrs, "", "Target"))});
  }
  void end(const XmlName&) override {}
};

// The part is inflated straight into the parser, a piece at a time, and no further once the
// parser or the handler has refused it.
void parsePart(const ZipReader& zip, const std::string& part, std::size_t maxBytes, XmlHandler& handler) {
  XmlStream xml(handler);
  try {
    bool going = true;
    // Returning false stops the inflating at the refused piece.
    zip.read(part, maxBytes, [&](std::string_view piece) {
      going = xml.feed(piece);
      return going;
    });
    // The closing feed runs only when nothing stopped the reading; after a stop the handler's
    // flags tell why.
    if (going) xml.feed({}, true);
  } catch (const XmlError& e) {
    // Depth overflow keeps its own kind and every other XML error is BadXml; zip errors pass on to
    // readDocx.
    throw DocxError(e.kind == XmlError::TooDeep ? DocxError::TooDeep : DocxError::BadXml, part + ": " + e.what(), part,
                    e.line);
  }
}

// A relationship's target as a part name: relative to the folder of the part that names it,
// or absolute from the package root.
std::string resolveTarget(const std::string& fromFolder, const std::string& target) {
  std::vector<std::string> segments;
  // ".." pops a segment and stays at the root, while empty and "." segments vanish: from "word/",
  // "../media/a.png" gives "media/a.png".
  std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : fromFolder + target;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    std::string seg = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  std::string out;
  for (const auto& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The target of the first relationship of the given kind that `relsPart` lists, if any.
std::optional<std::string> findRelationship(const ZipReader& zip, const std::string& relsPart,
                                            const std::string& fromFolder, std::string_view typeTail) {
  if (!zip.has(relsPart)) return std::nullopt;
  RelsHandler h;
  parsePart(zip, relsPart, kMaxSmallPart, h);
  for (const auto& r : h.rels)
    if (endsWith(r.type, typeTail) && !r.target.empty()) return resolveTarget(fromFolder, r.target);
  return std::nullopt;
}

// ---- styles -------------------------------------------------------------------------------

struct Style {
  std::string name, basedOn;
  int outlineLevel = -1;  // -1 when the style sets none
};

class StylesHandler : public XmlHandler {
 public:
  std::unordered_map<std::string, Style> styles;

  void start(const XmlName& name, const char** attrs) override {
    if (!isW(name)) return;
    if (name.local == "style") {
      // Other style types set current_ to null so their children are ignored; a repeated styleId
      // reuses its entry.
      current_ = wAttr(attrs, "type") == "paragraph" ? &styles[std::string(wAttr(attrs, "styleId"))] : nullptr;
    } else if (current_) {
      if (name.local == "pPr") inPPr_ = true;
      else if (name.local == "name") current_->name = wAttr(attrs, "val");
      else if (name.local == "basedOn") current_->basedOn = wAttr(attrs, "val");
      else if (name.local == "outlineLvl" && inPPr_) current_->outlineLevel = number(wAttr(attrs, "val")).value_or(-1);
    }
  }
  void end(const XmlName& name) override {
    if (!isW(name)) return;
    if (name.local == "style") current_ = nullptr;
    else if (name.local == "pPr") inPPr_ = false;
  }

 private:
  Style* current_ = nullptr;
  bool inPPr_ = false;
};

// "Heading 1", "heading1", "标题 1" all become "heading1" / "标题1".
std::string squeeze(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

struct StyleMeaning {
  int headingLevel = 0;
  bool title = false;
};

// What a paragraph style says about its paragraphs, following the styles it is based on.
class StyleBook {
 public:
  explicit StyleBook(std::unordered_map<std::string, Style> styles) : styles_(std::move(styles)) {}

  // Memoised in the mutable cache_ so a const StyleBook can fill it; an empty styleId, a paragraph
  // without pStyle, resolves to plain text.
  StyleMeaning meaning(const std::string& styleId) const {
    auto cached = cache_.find(styleId);
    if (cached != cache_.end()) return cached->second;
    StyleMeaning m = resolve(styleId);
    cache_[styleId] = m;
    return m;
  }

 private:
  // "Heading 3" squeezes to "heading3", the prefix plus one digit, and returns plain text so
  // resolve stops instead of climbing basedOn to Heading 1; "heading10" matches nothing.
  static std::optional<StyleMeaning> byName(std::string_view raw) {
    std::string n = squeeze(raw);
    if (n == "heading1" || n == "标题1") return StyleMeaning{1, false};
    if (n == "heading2" || n == "标题2") return StyleMeaning{2, false};
    if (n == "title" || n == "subtitle" || n == "标题" || n == "副标题") return StyleMeaning{0, true};
    // Lower headings are sections inside a chapter, whatever they are based on.
    for (std::string_view prefix : {std::string_view("heading"), std::string_view("标题")})
      if (n.size() == prefix.size() + 1 && n.compare(0, prefix.size(), prefix) == 0 && n.back() >= '3' && n.back() <= '9')
        return StyleMeaning{};
    return std::nullopt;
  }

  // Each link is tried by name, then id, then outline level before its basedOn; an id missing from
  // styles_ is judged by name alone, so "Heading1" without a styles part is still level 1.
  StyleMeaning resolve(const std::string& styleId) const {
    std::string id = styleId;
    // A chain of "based on" is short in practice; the bound only stops a loop.
    for (int step = 0; step < 32 && !id.empty(); ++step) {
      auto it = styles_.find(id);
      if (it == styles_.end()) return byName(id).value_or(StyleMeaning{});
      const Style& s = it->second;
      if (auto m = byName(s.name)) return *m;
      if (auto m = byName(id)) return *m;
      // Outline levels start at 0: 0 gives heading 1, 1 gives heading 2, and deeper ones plain
      // text.
      if (s.outlineLevel >= 0) return {s.outlineLevel <= 1 ? s.outlineLevel + 1 : 0, false};
      id = s.basedOn;
    }
    return {};
  }

  std::unordered_map<std::string, Style> styles_;
  mutable std::unordered_map<std::string, StyleMeaning> cache_;
};

// ---- the body -----------------------------------------------------------------------------

// Elements whose content is not part of the text as it now reads.
bool skippedElement(const XmlName& n) {
  // Of mc:AlternateContent only Fallback is skipped, so the Choice is read.
  if (n.ns == kMc) return n.local == "Fallback";
  if (!isW(n)) return false;
  static const std::string_view kSkipped[] = {
      "del",         "moveFrom",     "delText",       "delInstrText", "instrText",    "txbxContent",
      "pPrChange",   "rPrChange",    "sectPrChange",  "tblPrChange",  "tblPrExChange", "trPrChange",
      "tcPrChange",  "tblGridChange", "numberingChange",
  };
  for (auto s : kSkipped)
    if (n.local == s) return true;
  return false;
}

// skip_ drops skipped subtrees whole, pDepth_ makes only the outermost w:p a paragraph, and inRun_
// with inT_ admit text only from a run's w:t.
class BodyHandler : public XmlHandler {
 public:
  BodyHandler(const StyleBook& styles, const DocxLimits& limits) : styles_(styles), limits_(limits) {}

  DocxText out;
  bool tooLarge = false, tooManyParagraphs = false;

  void start(const XmlName& name, const char** attrs) override {
    // skip_ counts open tags inside a skipped element; reading resumes when it falls back to 0.
    if (skip_ > 0) {
      ++skip_;
      return;
    }
    if (skippedElement(name)) {
      // A deleted paragraph mark joins the paragraph to the next one.
      if (isW(name, "del") && inPPrRPr_) markDeleted_ = true;
      skip_ = 1;
      return;
    }
    if (!isW(name)) return;
    const std::string_view l = name.local;
    if (l == "p") {
      // A nested w:p adds its text to the outer paragraph, whose style alone counts.
      if (pDepth_++ == 0) beginParagraph();
    } else if (pDepth_ == 0) {
      return;
    } else if (l == "pPr") {
      inPPr_ = true;
    } else if (inPPr_) {
      if (l == "pStyle") styleId_ = wAttr(attrs, "val");
      else if (l == "outlineLvl") outlineLevel_ = number(wAttr(attrs, "val")).value_or(-1);
      else if (l == "rPr") inPPrRPr_ = true;
    } else if (l == "r") {
      ++inRun_;
    } else if (inRun_ > 0) {
      if (l == "t") inT_ = true;
      else if (l == "tab" || l == "ptab") add("\t");
      else if (l == "cr") add("\n");
      else if (l == "noBreakHyphen") add("-");
      else if (l == "br") {
        std::string_view type = wAttr(attrs, "type");
        // Page and column breaks add nothing; any other break is a line break.
        if (type != "page" && type != "column") add("\n");
      }
    }
  }

  void end(const XmlName& name) override {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    if (!isW(name) || pDepth_ == 0) return;
    const std::string_view l = name.local;
    if (l == "p") {
      if (--pDepth_ == 0) endParagraph();
    } else if (l == "pPr") {
      inPPr_ = inPPrRPr_ = false;
    } else if (l == "rPr") {
      inPPrRPr_ = false;
    } else if (l == "r") {
      if (inRun_ > 0) --inRun_;
    } else if (l == "t") {
      inT_ = false;
    }
  }

  void text(std::string_view s) override {
    if (skip_ == 0 && inT_ && inRun_ > 0) add(s);
  }

  bool stopped() const override { return tooLarge || tooManyParagraphs; }

  void finish() {
    // Text carried from a final paragraph whose mark was deleted becomes a plain paragraph.
    if (!carried_.empty()) out.paragraphs.push_back({std::move(carried_), 0, false});
  }

 private:
  void add(std::string_view s) {
    // Counted over the whole document before the check: with a limit of 10, pieces of 8 and 5
    // reach 13, set tooLarge, and the 5 bytes are dropped.
    textBytes_ += s.size();
    if (textBytes_ > limits_.textBytes) tooLarge = true;
    else text_.append(s);
  }

  void beginParagraph() {
    // Text carried from a paragraph with a deleted mark starts this one, which then takes its own
    // style.
    text_ = std::move(carried_);
    carried_.clear();
    styleId_.clear();
    outlineLevel_ = -1;
    markDeleted_ = inPPr_ = inPPrRPr_ = inT_ = false;
    inRun_ = 0;
  }

  void endParagraph() {
    if (markDeleted_) {
      carried_ = std::move(text_);
      return;
    }
    // Checked before adding: a limit of 2 keeps two paragraphs and the third sets
    // tooManyParagraphs.
    if (out.paragraphs.size() == limits_.paragraphs) {
      tooManyParagraphs = true;
      return;
    }
    StyleMeaning m = styles_.meaning(styleId_);
    // A direct outline level overrides the style's heading level but keeps its title flag.
    if (outlineLevel_ >= 0) m.headingLevel = outlineLevel_ <= 1 ? outlineLevel_ + 1 : 0;
    out.paragraphs.push_back({std::move(text_), m.headingLevel, m.title});
    textBytes_ += 1;  // the line break that will follow it
  }

  const StyleBook& styles_;
  const DocxLimits limits_;
  std::size_t textBytes_ = 0;
  int skip_ = 0, pDepth_ = 0, inRun_ = 0, outlineLevel_ = -1;
  bool inPPr_ = false, inPPrRPr_ = false, inT_ = false, markDeleted_ = false;
  std::string text_, carried_, styleId_;
};

// "word/document.xml" gives "word/" here and "document.xml" from fileOf.
std::string folderOf(const std::string& part) {
  std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

std::string fileOf(const std::string& part) {
  std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? part : part.substr(slash + 1);
}

DocxText readPackage(const ZipReader& zip, const DocxLimits& limits) {
  // For body "word/document.xml" the styles are looked up in "word/_rels/document.xml.rels",
  // resolved from "word/", else "word/styles.xml".
  std::string body = findRelationship(zip, "_rels/.rels", "", "/officeDocument").value_or("word/document.xml");
  if (!zip.has(body)) throw DocxError(DocxError::NoDocument, "docx: no document part " + body);
  const std::string folder = folderOf(body);
  std::string stylesPart = findRelationship(zip, folder + "_rels/" + fileOf(body) + ".rels", folder, "/styles")
                               .value_or(folder + "styles.xml");
  StylesHandler styles;
  // Without a styles part every style is judged by its id through byName.
  if (zip.has(stylesPart)) parsePart(zip, stylesPart, kMaxSmallPart, styles);
  StyleBook book(std::move(styles.styles));
  BodyHandler handler(book, limits);
  parsePart(zip, body, kMaxBodyPart, handler);
  if (handler.tooLarge) throw DocxError(DocxError::TooLarge, "docx: more text than the limit");
  if (handler.tooManyParagraphs) throw DocxError(DocxError::TooManyParagraphs, "docx: more paragraphs than the limit");
  // Runs after the limit checks, so a failed reading adds nothing.
  handler.finish();
  return std::move(handler.out);
}

}  // namespace

DocxText readDocx(std::string_view bytes, const DocxLimits& limits) {
  // A pointer lets the ZipReader be built in its own try, whose errors mean NotAZip, and still be
  // used after it; DocxError from readPackage passes through unchanged.
  std::unique_ptr<ZipReader> zip;
  try {
    zip = std::make_unique<ZipReader>(bytes);
  } catch (const ZipReadError& e) {
    throw DocxError(DocxError::NotAZip, e.what());
  }
  try {
    return readPackage(*zip, limits);
  } catch (const ZipReadError& e) {
    throw DocxError(e.kind == ZipReadError::TooLarge ? DocxError::TooLarge : DocxError::Damaged, e.what());
  }
}

}  // namespace quillora
