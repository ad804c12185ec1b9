// Decoration painters drawn straight onto the test canvas: a styled document whose element boxes the test sets, and
// the canvas calls one painter makes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "layout/line_blocks.h"
#include "platform/rtl/unicode.h"
#include "styled_document.h"

namespace ht::testing {

// The style pass of these documents leaves the element layer's opacity to it: every element paints fully opaque
// unless a test says otherwise.
inline void FullOpacity(TElement* Root) {
  for (TElement* e : InOrder(Root))
    if (!e->IsTextNode() && e->Style()) e->Style()->CalculatedOpacity = e->Style()->Opacity();
}

// The surface shows everything (nothing is culled).
inline void OpenView(THtDocument* Doc) {
  Doc->Surface->Scene.ClipRect = {-100000, -100000, 100000, 100000};
  Doc->Surface->Scene.ViewPort = {0, 0, 1000, 1000};
}

// A styled document with opacity applied; E, when given an id, gets the margin box Outer.
inline std::unique_ptr<THtDocument> DecoratedDocument(const String& Html, const String& Css) {
  std::unique_ptr<THtDocument> doc = StyledDocument(Html, Css);
  FullOpacity(doc.get());
  OpenView(doc.get());
  return doc;
}

// The calls Paint makes on the test canvas, one line each.
inline std::vector<std::string> CallsOf(const std::function<void()>& Paint) {
  TestCanvasLog()->Clear();
  Paint();
  std::vector<std::string> out;
  for (const String& line : TestCanvasLog()->Lines()) out.push_back(Utf16ToUtf8(line));
  TestCanvasLog()->Clear();
  return out;
}

// The calls whose operation is Name.
inline std::vector<std::string> CallsNamed(const std::vector<std::string>& Calls, const std::string& Name) {
  std::vector<std::string> out;
  for (const std::string& c : Calls)
    if (c.compare(0, Name.size() + 1, Name + " ") == 0 || c == Name) out.push_back(c);
  return out;
}

inline std::string Joined(const std::vector<std::string>& Calls) {
  std::string s;
  for (const std::string& c : Calls) s += c + "\n";
  return s;
}

// An element whose boxes on its lines are given: the container's flow is not needed to paint it line by line.
class TFragmentedElement : public TElement {
  HT_DECLARE_CLASS(TFragmentedElement, TElement)

 public:
  TFragmentedElement() = default;
  std::vector<TRectF> Fragments;
  Integer FirstLine = 0;

  TRectF Rects(Integer Line) override {
    return Line >= 0 && Line < static_cast<Integer>(Fragments.size()) ? Fragments[static_cast<size_t>(Line)]
                                                                       : BorderRect();
  }
  Integer StartLine() override { return FirstLine; }
  Integer EndLine() override { return FirstLine + static_cast<Integer>(Fragments.size()) - 1; }
};

// A span with the given id as the last child of Parent, spread over the given fragments (one line block each).
inline TFragmentedElement* AddFragmented(THtDocument* Doc, TElement* Parent, const String& Id) {
  std::unique_ptr<TFragmentedElement> e = Construct<TFragmentedElement>();
  e->SetTag(u"span");
  e->TagType = htIdent;
  e->SetAttr(u"id", Id);
  e->Document = Doc;
  TFragmentedElement* raw = e.release();
  Parent->Add(raw);
  return raw;
}

}  // namespace ht::testing
