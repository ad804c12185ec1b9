// Formulas for the tests: read from MathML and laid out on the test canvas (every character 0.5 h wide, ascent
// 0.8 h, line height 1.2 h), elements found by their path of element-child indexes, caret walks collected.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "mathml/math_document.h"
#include "platform/rtl/unicode.h"

namespace mathtest {

using ht::Integer;
using ht::String;
using ht::TMathDocument;
using ht::TMathElement;

inline ht::THtCanvasClass TestCanvas() { return ht::THtTestCanvas::ClassRef(); }

inline std::unique_ptr<TMathDocument> LaidOut(const String& Xml, Integer Size = 26) {
  std::unique_ptr<TMathDocument> doc = TMathDocument::Create(Xml);
  doc->InitialFontSize = Size;
  doc->Calc(TestCanvas());
  return doc;
}

// The element at a path of element-child indexes from the root; nil when there is none.
inline TMathElement* At(const TMathDocument& Doc, std::initializer_list<int> Path) {
  TMathElement* e = const_cast<TMathDocument*>(&Doc);
  for (int i : Path)
    if (e) e = e->GetElement(i);
  return e;
}

// "r" and the indexes ("r.0.1"), as htcli math names elements.
inline std::string Label(const TMathElement* E) {
  if (!E) return "-";
  std::vector<int> path;
  for (const TMathElement* p = E; p->Parent(); p = p->Parent()) {
    int index = 0;
    for (const TMathElement* s = p->PreviousElement(); s; s = s->PreviousElement()) ++index;
    path.push_back(index);
  }
  std::string out = "r";
  for (auto it = path.rbegin(); it != path.rend(); ++it) out += "." + std::to_string(*it);
  return out;
}

inline std::string Caret(const TMathDocument& Doc) {
  return Label(Doc.Caret.Element) + ":" + std::to_string(Doc.Caret.CharPos);
}

// Every caret position from CaretStart (or CaretEnd, Back) until the move fails, as "label:pos".
inline std::vector<std::string> Walk(TMathDocument& Doc, bool Back = false) {
  std::vector<std::string> out;
  if (Back)
    Doc.CaretEnd();
  else
    Doc.CaretStart();
  if (!Doc.Caret.Element) return out;
  do out.push_back(Caret(Doc));
  while ((Back ? Doc.CaretPrevious() : Doc.CaretNext()) && out.size() < 100000);
  return out;
}

inline std::string Utf8(const String& S) { return ht::Utf16ToUtf8(S); }

// A formula of Depth levels of Open around Inner, each closed by Close.
inline String Nested(const String& Open, const String& Inner, const String& Close, int Depth) {
  String xml = u"<math>";
  for (int i = 0; i < Depth; ++i) xml += Open;
  xml += Inner;
  for (int i = 0; i < Depth; ++i) xml += Close;
  return xml + u"</math>";
}

}  // namespace mathtest
