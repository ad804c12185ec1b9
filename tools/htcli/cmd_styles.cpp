// The element style pass from the shell: an HTML file is loaded into a document (test canvas, a 1024 pixels wide
// screen) whose style pass runs, and every element but text is printed in document order with what the pass decided
// for layout and painting: display, position and float as CSS keywords, the layer value (z), the layers of a
// stacking context (sc) and the text of the ::before and ::after boxes.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "htcli.h"
#include "layout/element_style.h"
#include "markup/html_parser.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kUsage = "styles FILE.html";

// An enumeration value as its CSS keyword: the name without its lower-case prefix, a hyphen before each further
// capital, lower-cased ("dsInlineBlock" is "inline-block"); footnote is one word in CSS.
template <class E>
std::string Keyword(E Value) {
  const std::string name = ht::Utf16ToUtf8(ht::EnumName(Value));
  size_t i = 0;
  while (i < name.size() && name[i] >= 'a' && name[i] <= 'z') ++i;
  std::string out;
  for (size_t k = i; k < name.size(); ++k) {
    const char c = name[k];
    if (c >= 'A' && c <= 'Z') {
      if (k > i) out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out == "foot-note" ? "footnote" : out;
}

std::string Label(ht::THtDocument* doc, ht::TElement* e) {
  if (e == doc) return "#document";
  std::string label = ht::Utf16ToUtf8(e->Tag());
  const ht::String& id = e->GetAttribute(u"id");
  if (!id.empty()) label += "#" + ht::Utf16ToUtf8(id);
  return label;
}

// Quotes and backslashes escaped, control characters as \n, \t or \xHH, so one element stays one line.
std::string Quoted(const ht::String& s) {
  std::string out = "\"";
  for (char c : ht::Utf16ToUtf8(s)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[static_cast<unsigned char>(c) >> 4];
      out += hex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Line(ht::THtDocument* doc, ht::TElement* e, size_t depth) {
  std::string out(depth * 2, ' ');
  out += Label(doc, e);
  ht::TElementStyle* s = e->Style();
  if (!s) return out + "\n";
  out += " display=" + Keyword(s->Display());
  out += " position=" + Keyword(s->Position());
  out += " float=" + Keyword(s->Float());
  out += " z=" + std::to_string(s->ZIndex);
  if (e->Flags.Contains(ht::efStackingContext)) {
    out += " sc=";
    for (size_t i = 0; i < e->FZIndexes.size(); ++i) {
      if (i) out += ',';
      out += std::to_string(e->FZIndexes[i]);
    }
  }
  const auto box = [&](const char* Name, ht::TStyledHTMLNode* B) {
    if (ht::TElement* b = ht::AsElement(B)) out += std::string(" ") + Name + "=" + Quoted(b->Content());
  };
  box("before", e->Before);
  box("after", e->After);
  return out + "\n";
}

int Styles(const Args& args) {
  if (args.size() != 1) throw UsageError(std::string("usage: htcli ") + kUsage);
  LayoutLayerUse layers;
  ht::String text = ht::DecodeMarkupBytes(ReadInput(args[0]));
  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->ClientWidth = 1024;
  doc->SetInnerHTML(text);
  doc->RecalcStyles();
  std::string out;
  EachElementInOrder(doc.get(), false, [&](ht::TElement* e, size_t depth) {
    out += Line(doc.get(), e, depth);
  });
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

HTCLI_COMMAND("styles", kUsage, Styles);

}  // namespace
}  // namespace htcli
