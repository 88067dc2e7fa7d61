/*
 * Runs expat with namespace processing and forwards element starts, ends and text to an XmlHandler
 * through static callbacks that recover the Impl from the parser's user data. Expanded names
 * arrive as URI, separator byte, local name, and split turns them into XmlName views. Impl counts
 * open elements and flags a document type declaration or excess depth; either flag stops expat and
 * silences every later callback. feed passes the bytes on and, when expat reports failure, turns
 * the flags into the matching XmlError, or returns false when the handler's own stop caused it.
 */
#include "text/xml_stream.h"

#include <expat.h>

#include <climits>

namespace quillora {

namespace {

// U+0001 may not appear anywhere in an XML 1.0 document, so it cannot be part of a namespace URI
// and splits expanded names unambiguously.
constexpr char kSeparator = '\x01';

XmlName split(const char* expanded) {
  std::string_view s(expanded);
  std::size_t cut = s.find(kSeparator);
  // A name without the separator has no namespace, so ns is left empty.
  if (cut == std::string_view::npos) return {{}, s};
  return {s.substr(0, cut), s.substr(cut + 1)};
}

}  // namespace

std::string_view xmlAttribute(const char** attrs, std::string_view ns, std::string_view local) {
  // attrs is a null-terminated array that alternates names and values. A missing attribute and an
  // empty value both give an empty view.
  for (int i = 0; attrs[i]; i += 2)
    if (split(attrs[i]).is(ns, local)) return attrs[i + 1];
  return {};
}

struct XmlStream::Impl {
  XML_Parser parser;
  XmlHandler& handler;
  bool doctype = false;
  bool tooDeep = false;
  std::size_t depth = 0;

  void checkStop() {
    if (handler.stopped()) XML_StopParser(parser, XML_FALSE);
  }
  // expat may still deliver a call or two after a stop; the handler hears nothing past it.
  bool refused() const { return tooDeep || doctype; }
  static void onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* self = static_cast<Impl*>(data);
    if (self->refused()) return;
    // The depth includes the element being opened, so the 257th nested level trips the limit
    // before the handler hears of it.
    if (++self->depth > kMaxXmlDepth) {
      self->tooDeep = true;
      XML_StopParser(self->parser, XML_FALSE);
      return;
    }
    self->handler.start(split(name), attrs);
    self->checkStop();
  }
  static void onEnd(void* data, const XML_Char* name) {
    auto* self = static_cast<Impl*>(data);
    if (self->refused()) return;
    --self->depth;
    self->handler.end(split(name));
    self->checkStop();
  }
  static void onText(void* data, const XML_Char* s, int len) {
    auto* self = static_cast<Impl*>(data);
    if (self->refused()) return;
    self->handler.text(std::string_view(s, static_cast<std::size_t>(len)));
    self->checkStop();
  }
  static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* self = static_cast<Impl*>(data);
    // The flag is set before stopping so that feed can give the declaration as the reason instead
    // of expat's abort message.
    self->doctype = true;
    XML_StopParser(self->parser, XML_FALSE);
  }
};

XmlStream::XmlStream(XmlHandler& handler) {
  // Input is read as UTF-8, whatever the document's own declaration says.
  XML_Parser parser = XML_ParserCreateNS("UTF-8", kSeparator);
  if (!parser) throw XmlError("xml: out of memory", 0);
  // Impl lives on the heap behind impl_, so the pointer handed to expat as user data stays valid
  // for as long as the parser exists.
  impl_.reset(new Impl{parser, handler});
  XML_SetUserData(parser, impl_.get());
  XML_SetElementHandler(parser, &Impl::onStart, &Impl::onEnd);
  XML_SetCharacterDataHandler(parser, &Impl::onText);
  XML_SetStartDoctypeDeclHandler(parser, &Impl::onDoctype);
}

XmlStream::~XmlStream() { XML_ParserFree(impl_->parser); }

bool XmlStream::feed(std::string_view piece, bool last) {
  // expat takes an int length; larger pieces go in several calls.
  while (piece.size() > INT_MAX / 2) {
    if (!feed(piece.substr(0, INT_MAX / 2), false)) return false;
    piece.remove_prefix(INT_MAX / 2);
  }
  XML_Status status = XML_Parse(impl_->parser, piece.data(), static_cast<int>(piece.size()), last ? XML_TRUE : XML_FALSE);
  if (status == XML_STATUS_OK) return true;
  unsigned long line = XML_GetCurrentLineNumber(impl_->parser);
  // The order of checks matters, since all three causes show up as an aborted parse: the depth
  // flag first, then a stop the handler asked for, then the declaration.
  if (impl_->tooDeep)
    throw XmlError("xml: elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels", line, XmlError::TooDeep);
  if (impl_->handler.stopped() && XML_GetErrorCode(impl_->parser) == XML_ERROR_ABORTED) return false;
  if (impl_->doctype) throw XmlError("xml: a document type declaration is not accepted", line);
  throw XmlError(std::string("xml: ") + XML_ErrorString(XML_GetErrorCode(impl_->parser)), line);
}

}  // namespace quillora
