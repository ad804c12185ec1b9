// Documents and elements for the element-layer tests: a document on the test canvas filled from HTML, elements by
// id, and the document-order check every edit must keep.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "layout/layout_startup.h"
#include "platform/rtl/unicode.h"

namespace ht::testing {

inline std::unique_ptr<THtDocument> NewDocument(const String& Html = String()) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  if (!Html.empty()) doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  return doc;
}

// A document on the test canvas with a host control (layouts that only a shown document runs run), styled and laid
// out at Width.
inline std::unique_ptr<THtDocument> LaidOut(const std::string& Html, Integer Width) {
  static TObject host;
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Control = &host;
  doc->SetInnerHTML(Utf8ToUtf16(Html));
  doc->RecalcIndexes();
  doc->RecalcStyles();
  doc->CalcSize(Width, 600);
  return doc;
}

// Random choices of the document generators, repeatable from a seed.
class TRandomPicks {
 public:
  explicit TRandomPicks(unsigned Seed) : R(Seed) {}

 protected:
  std::mt19937 R;
  int Pick(int N) { return static_cast<int>(R() % static_cast<unsigned>(N)); }
  template <size_t N>
  const char* Of(const char* const (&List)[N]) {
    return List[Pick(static_cast<int>(N))];
  }
};

inline TElement* ById(TElement* Root, const String& Id) {
  for (TElement* e = Root; e; e = e->NextElement())
    if (!e->IsTextNode() && e->GetAttribute(u"id") == Id) return e;
  return nullptr;
}

// A detached element of the registered class for Tag, belonging to Doc (the caller owns it until it is inserted).
inline std::unique_ptr<TElement> NewElement(THtDocument* Doc, const String& Tag, const String& Id = String()) {
  std::unique_ptr<THtNode> node = THtNode::NewNode(ElementClasses().GetElementClass(Tag));
  std::unique_ptr<TElement> e(AsElement(node.release()));
  e->SetTag(Tag);
  e->TagType = htIdent;
  if (!Id.empty()) e->SetAttr(u"id", Id);
  e->Document = Doc;
  return e;
}

// A text node holding Text.
inline std::unique_ptr<TElement> NewText(THtDocument* Doc, const String& Text) {
  std::unique_ptr<THtNode> node = THtNode::NewNode(ElementClasses().GetElementClass(u""));
  std::unique_ptr<TElement> e(AsElement(node.release()));
  e->TagType = htString;
  e->SetContent(Text);
  e->Document = Doc;
  return e;
}

// Every element of the tree in document order.
inline std::vector<TElement*> InOrder(TElement* Root) {
  std::vector<TElement*> out;
  for (TElement* e = Root; e; e = e->NextElement()) out.push_back(e);
  return out;
}

// Index ascends strictly in document order.
inline ::testing::AssertionResult IndexesAscend(TElement* Root) {
  TElement* prev = nullptr;
  for (TElement* e : InOrder(Root)) {
    if (prev && !(prev->Index < e->Index))
      return ::testing::AssertionFailure() << "Index " << prev->Index << " of <" << Utf16ToUtf8(prev->Tag())
                                           << "> is not below " << e->Index << " of <" << Utf16ToUtf8(e->Tag())
                                           << ">";
    prev = e;
  }
  return ::testing::AssertionSuccess();
}

// Marks every element of the tree visible, as the style pass would for displayed elements.
inline void MarkVisible(TElement* Root) {
  for (TElement* e : InOrder(Root)) e->Flags.Include(efVisible);
}

}  // namespace ht::testing
