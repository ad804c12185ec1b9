// The "doc-section" element: a section of a paged document. It paints nothing; drawn, it becomes the document's
// current section and hands its "size" to the next page. Its "header" and "footer" children name running elements
// by id ("ref") and choose their pages with the CSS page property; a section without its own header or footer
// takes those of the sections before it.
#pragma once

#include "layout/element.h"

namespace ht {

class TPageBreakElement : public TElement {
  HT_DECLARE_CLASS(TPageBreakElement, TElement)

 public:
  TPageBreakElement() = default;
  // No section of the document refers to this one any more.
  ~TPageBreakElement() override;

  using TElement::Draw;
  // Paints nothing (neither itself nor its children); records the section for the pages that follow.
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  // The running element that heads (ends) the current page in this section; nil when none.
  TElement* Header();
  TElement* Footer();

  // The section in force when this one was first drawn; nil for the first. Not owned.
  TPageBreakElement* FPrevSection = nullptr;
  // The 1-based number of the section's first page (the document's Page + 1 when drawn).
  Integer FirstPage = 0;

 private:
  // The first running element of the document whose "id" is Ref; nil when none.
  TElement* FindRunningElement(const String& Ref);
  TElement* RunningFor(StringView ATag, Boolean AHeader);
};

// Puts "doc-section" into the tag registry (the element layer's start-up).
void RegisterPageBreakElementClass();

}  // namespace ht
