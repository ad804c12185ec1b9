// The element tree under arbitrary markup and arbitrary edits: the first half of the input is HTML loaded into a
// document, the second half a list of edits (insert after, insert before, add, append child, insert, add or replace
// with HTML (the input's own markup among them), delete, move into a second document) on elements picked by
// number. Nothing crashes or leaks, refused edits leave the tree whole, and Index ascends in document order after
// every edit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "layout/layout_startup.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace {

std::vector<ht::TElement*> InOrder(ht::TElement* Root) {
  std::vector<ht::TElement*> out;
  for (ht::TElement* e = Root; e; e = e->NextElement()) out.push_back(e);
  return out;
}

void CheckOrder(ht::TElement* Root) {
  ht::TElement* prev = nullptr;
  for (ht::TElement* e = Root; e; e = e->NextElement()) {
    if (prev && !(prev->Index < e->Index)) std::abort();
    if (e->Parent() && e->Parent()->Elements()->IndexOf(e) < 0) std::abort();
    prev = e;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), true);
  (void)started;
  if (size < 2 || size > 16 * 1024) return 0;
  const size_t split = data[0] % (size - 1) + 1;
  std::string html(reinterpret_cast<const char*>(data + 1), split - 1);
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->SetInnerHTML(ht::Utf8ToUtf16(html));
  doc->RecalcIndexes();
  CheckOrder(doc.get());
  // A second document receives subtrees moved out of the first; the first goes first at the end, so a moved node
  // that still named it would be caught.
  auto doc2 = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc2->SetInnerHTML(u"<div><p>x</p></div>");
  doc2->RecalcIndexes();
  const ht::String fragment = ht::Utf8ToUtf16(html);
  std::vector<std::unique_ptr<ht::TElement>> loose;
  for (size_t i = split; i + 3 <= size; i += 3) {
    std::vector<ht::TElement*> all = InOrder(doc.get());
    for (auto& l : loose) all.push_back(l.get());
    ht::TElement* a = all[data[i + 1] % all.size()];
    ht::TElement* b = all[data[i + 2] % all.size()];
    // Loose elements enter the tree only through the edits; one that does is no longer the fuzzer's.
    const auto adopt = [&loose](ht::TElement* e) {
      for (auto it = loose.begin(); it != loose.end(); ++it)
        if (it->get() == e && e->Parent()) {
          (void)it->release();
          loose.erase(it);
          return;
        }
    };
    try {
      switch (data[i] % 11) {
        case 0:
          if (a->Parent()) a->Parent()->InsertAfter(a, b);
          break;
        case 1:
          if (a->Parent()) a->Parent()->InsertBefore(a, b);
          break;
        case 2:
          a->Add(b);
          break;
        case 3:
          a->AppendChild(b);
          break;
        case 4:
          a->InsertHTML(data[i + 2] & 1 ? fragment : ht::String(u"<b>x</b><i>y</i>"));
          break;
        case 5:
          if (a->Parent() && a != doc.get()) a->Parent()->DeleteChild(a);
          break;
        case 6: {
          auto e = std::unique_ptr<ht::THtNode>(ht::THtNode::NewNode(ht::ElementClasses().GetElementClass(u"span")));
          loose.emplace_back(ht::AsElement(e.release()));
          loose.back()->Document = doc.get();
          break;
        }
        case 7:
          a->InsertAfter(nullptr, b);
          break;
        // The input's own markup, as a message or a paste would bring it.
        case 8:
          a->AddHTML(fragment);
          doc->RecalcStyles();
          break;
        case 9:
          if (a != doc.get() && a->Parent() && !a->IsTextNode()) a->SetOuterHTML(fragment);
          doc->RecalcStyles();
          break;
        default:
          if (b != doc.get()) doc2->Add(b);
      }
    } catch (const ht::Exception&) {
    }
    adopt(b);
    CheckOrder(doc.get());
    CheckOrder(doc2.get());
  }
  loose.clear();  // they name the first document
  doc.reset();
  doc2.reset();
  return 0;
}
