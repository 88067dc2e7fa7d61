#pragma once
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillora {

// Elements nested deeper than this are refused. The package formats read here go a few dozen
// levels deep (a drawing's text box inside a table cell inside a table); the parser keeps every
// open element, so a small crafted file of millions of nested elements would take gigabytes.
constexpr std::size_t kMaxXmlDepth = 256;

struct XmlError : std::runtime_error {
  enum Kind { Malformed, TooDeep };
  Kind kind;
  unsigned long line;
  XmlError(const std::string& what, unsigned long l, Kind k = Malformed) : std::runtime_error(what), kind(k), line(l) {}
};

// An expanded XML name: the namespace URI (empty when none) and the local name.
struct XmlName {
  std::string_view ns;
  std::string_view local;
  bool is(std::string_view wantNs, std::string_view wantLocal) const { return local == wantLocal && ns == wantNs; }
};

// Receives what the parser finds, in document order. The parser is C code: handlers must not
// throw; a handler that wants the parse to end says so through stopped().
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // `attrs` is expat's list of expanded name/value pairs; read it with xmlAttribute.
  virtual void start(const XmlName& name, const char** attrs) = 0;
  virtual void end(const XmlName& name) = 0;
  virtual void text(std::string_view) {}
  virtual bool stopped() const { return false; }
};

// The value of an attribute of an element, or empty.
std::string_view xmlAttribute(const char** attrs, std::string_view ns, std::string_view local);

// A streaming parse with expat and namespace processing, so prefixes do not matter. A
// document type declaration is refused: the package formats read here never have one, and
// refusing it keeps entity tricks (external entities, expansion bombs) out entirely. Nesting
// past kMaxXmlDepth is refused (XmlError::TooDeep) at the first element too deep.
class XmlStream {
 public:
  explicit XmlStream(XmlHandler& handler);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Throws XmlError for text that is not well-formed or nested too deeply; `last` ends the
  // document. Returns false once the handler has stopped the parse.
  bool feed(std::string_view piece, bool last = false);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillora
