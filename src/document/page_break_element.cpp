#include "document/page_break_element.h"

#include <unordered_set>

#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/html_global.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TPageBreakElement)

void RegisterPageBreakElementClass() { RegisterElementClass(u"doc-section", TPageBreakElement::ClassRef()); }

TPageBreakElement::~TPageBreakElement() {
  if (Document && !Document->Destroying) Document->ForgetPageSection(this);
}

void TPageBreakElement::Draw(TFlow*, const THtDrawInfo&) {
  Flags.Include(efDrawn);
  THtDocument* doc = Document;
  if (!doc) return;
  if (!FPrevSection && doc->FCurrentSection && doc->FCurrentSection != this) {
    FPrevSection = doc->FCurrentSection;
    doc->FChainedSections.push_back(this);
  }
  doc->FCurrentSection = this;
  FirstPage = doc->Page + 1;
  const String& size = GetAttribute(u"size");
  if (!size.empty()) {
    doc->SetPageSize(size);
    doc->FNextPageOrientation = doc->Orientation;
  }
}

TElement* TPageBreakElement::Header() { return RunningFor(u"header", true); }

TElement* TPageBreakElement::Footer() { return RunningFor(u"footer", false); }

TElement* TPageBreakElement::RunningFor(StringView ATag, Boolean AHeader) {
  // The chain of earlier sections is walked, not recursed, and each section is asked once: a section drawn again
  // after a later one would otherwise close a loop.
  std::unordered_set<const TPageBreakElement*> asked;
  for (TPageBreakElement* s = this; s && asked.insert(s).second; s = s->FPrevSection) {
    const Integer count = s->Count();
    if (Document && Document->Page == s->FirstPage)
      for (Integer i = 0; i < count; ++i) {
        TElement* child = AsElement(s->GetNode(i));
        if (child && SameText(child->Tag(), ATag) && child->BaseStyle() && child->BaseStyle()->Page() == 1)
          return s->FindRunningElement(child->GetAttribute(u"ref"));
      }
    for (Integer i = 0; i < count; ++i) {
      TElement* child = AsElement(s->GetNode(i));
      if (child && SameText(child->Tag(), ATag) && child->IsOnPage(s->FirstPage))
        return s->FindRunningElement(child->GetAttribute(u"ref"));
    }
    // The header of an earlier section is asked as of this section's first page; its footer as of its own.
    if (AHeader && s->FPrevSection) s->FPrevSection->FirstPage = s->FirstPage;
  }
  return nullptr;
}

TElement* TPageBreakElement::FindRunningElement(const String& Ref) {
  if (!Document) return nullptr;
  for (TElement* e : Document->RunningElements())
    if (e->GetAttribute(u"id") == Ref) return e;
  return nullptr;
}

}  // namespace ht
