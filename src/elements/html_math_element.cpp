#include "elements/html_math_element.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/html_global.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/paint_walk.h"
#include "mathml/math_document.h"
#include "platform/rtl/numbers.h"

namespace ht {

HT_DEFINE_CLASS(THtMathElement)

namespace {

// A formula size in whole pixels: rounded, held within the engine's length bound, 0 for what is no number.
Integer FormulaPixels(Single V) {
  if (std::isnan(V)) return 0;
  return RoundPx(std::clamp<double>(V, 0, UnlimitedSize));
}

}  // namespace

THtMathElement::THtMathElement() = default;

THtMathElement::~THtMathElement() {
  // The formula goes first; the element's own teardown follows.
  std::unique_ptr<TMathDocument> doc = std::move(MathDoc);
  doc.reset();
}

namespace {

// A math element inside another is part of that one's formula: building its own would read the same markup once
// per level of nesting.
Boolean InsideMath(TElement* E) {
  for (TElement* p = E->Parent(); p; p = p->Parent())
    if (Is<THtMathElement>(p)) return true;
  return false;
}

}  // namespace

void THtMathElement::BuildFormula() {
  MathDoc.reset();
  FMarkup.clear();
  FFormulaStamp = NewEditStamp();
  if (InsideMath(this)) return;
  FMarkup = GetOuterHTML();
  MathDoc = TMathDocument::Create(FMarkup);
}

void THtMathElement::RefreshFormula() {
  if (InsideMath(this)) {
    MathDoc.reset();
    FMarkup.clear();
    FFormulaStamp = NewEditStamp();
    return;
  }
  // A restyle of the element itself changes no markup: the formula stays as it is.
  String markup = GetOuterHTML();
  FFormulaStamp = NewEditStamp();
  if (MathDoc && markup == FMarkup) return;
  FMarkup = std::move(markup);
  MathDoc = TMathDocument::Create(FMarkup);
}

void THtMathElement::AfterParse() {
  inherited::AfterParse();
  BuildFormula();
}

void THtMathElement::SetInnerHTML(const String& Value) {
  inherited::SetInnerHTML(Value);
  BuildFormula();
}

Boolean THtMathElement::HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) {
  if (MathDoc) {
    Width = FormulaPixels(MathDoc->OuterWidth());
    Height = FormulaPixels(MathDoc->InnerHeight);
    HasRatio = false;
  }
  return true;
}

void THtMathElement::CalcBoxes(TFlow* Flow) {
  if (FEditStamp > FFormulaStamp) RefreshFormula();
  if (MathDoc && Style()) {
    TMeasure size = Style()->FontSize();
    MathDoc->InitialFontSize = size.ToIntPixels();
    MathDoc->Calc(Document ? Document->CanvasClass() : nullptr);
  }
  inherited::CalcBoxes(Flow);
}

void THtMathElement::CalcChildBoxes(TFlow*) {}

Boolean THtMathElement::CalcChildStyles(TCSSStyleSheet*) {
  if (FStyleDirtyBelow) NoteSubtreeChanged();
  FStyleDirtyBelow = false;
  std::vector<TElement*> todo{this};
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    TElementList* children = e->Elements();
    for (Integer i = 0, n = children ? children->Count() : 0; i < n; ++i)
      if (TElement* c = children->GetElement(i)) {
        c->Flags.Include(efStyleCalculated);
        c->FStyleDirtyBelow = false;
        todo.push_back(c);
      }
  }
  return false;
}

void THtMathElement::DrawInnerElements(TFlow*, const THtDrawInfo& DI) {
  TElementStyle* s = Style();
  THtCanvas* surface = SurfaceOf(this);
  if (!MathDoc || !s || !surface || DI.ZIndex != s->ZIndex) return;
  // The content box on the surface; the formula paints inside it as a picture would.
  const TRectF box = Shifted(InnerRect(), DI.CX, DI.CY);
  if (!surface->DocumentRectInView(box)) return;
  const Single left = static_cast<Single>(RoundPx(box.Left)), top = static_cast<Single>(RoundPx(box.Top));
  const Single reach = static_cast<Single>(std::clamp(MathDoc->InitialFontSize, 1, 10000)) / 2;
  TSavedState saved(surface);
  surface->IntersectClip(TRectF{box.Left - reach, box.Top - reach, box.Right + reach, box.Bottom + reach});
  surface->TranslateTransform(left, top);
  MathDoc->Color = s->TextColor();
  MathDoc->Paint(surface, TRectF{0, 0, box.Right - box.Left, box.Bottom - box.Top});
}

void RegisterMathElementClass() { RegisterElementClass(u"math", THtMathElement::ClassRef()); }

}  // namespace ht
