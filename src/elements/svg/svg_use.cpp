#include "elements/svg/svg_use.h"

#include <cmath>
#include <vector>

#include "canvas/canvas.h"
#include "document/document.h"
#include "elements/svg/svg_root_element.h"
#include "elements/svg/svg_style.h"
#include "markup/attributes.h"

namespace ht {

HT_DEFINE_CLASS(TSVGUseElement)

namespace {

// The number of nodes in E's subtree, counting no further than Limit.
Integer CountNodes(THtNode* E, Integer Limit) {
  Integer n = 0;
  std::vector<THtNode*> stack{E};
  while (!stack.empty() && n <= Limit) {
    THtNode* x = stack.back();
    stack.pop_back();
    ++n;
    for (Integer i = x->Count() - 1; i >= 0; --i) stack.push_back(x->GetNode(i));
  }
  return n;
}

// Takes the use off the record of active uses when the drawing ends, also when it raises.
struct TActiveUse {
  TSVGReuse* R;
  ~TActiveUse() {
    if (R) R->Active.pop_back();
  }
};

}  // namespace

void TSVGUseElement::ResolveReference() {
  TSVGElement* svg = SVGContainer();
  if (Referenced && svg == FResolvedIn && svg && svg->IdEpochs() == FResolvedEpoch) return;
  Referenced = nullptr;
  FResolvedIn = svg;
  FResolvedEpoch = svg ? svg->IdEpochs() : -1;
  THtAttributes* attrs = Attributes();
  if (!svg || !attrs) return;
  for (Integer i = 0; i < attrs->Count(); ++i) {
    const String& name = attrs->GetName(i);
    if (!name.ends_with(u":href")) continue;
    const String& value = attrs->GetValue(i);
    // Only a fragment names an element of the drawing ("xr" is an address, not the id "r").
    if (value.size() < 2 || value[0] != u'#') return;
    TSVGBaseElement* target = svg->FindById(value.substr(1));
    // Never an ancestor: it would draw itself.
    if (target && target != this && !HasAsParent(target)) Referenced = target;
    // Looking the id up may have indexed the drawing afresh.
    FResolvedEpoch = svg->IdEpochs();
    return;
  }
}

TSVGReuse* TSVGUseElement::Enter() {
  ResolveReference();
  TSVGElement* svg = SVGContainer();
  if (!Referenced || !svg) return nullptr;
  TSVGReuse& r = svg->ReuseRoot()->Reuse;
  if (static_cast<Integer>(r.Active.size()) >= TSVGReuse::MaxDepth) return nullptr;
  // A cycle: the target is being drawn through a use already, or holds a use that is.
  for (const auto& [use, target] : r.Active)
    if (target == Referenced || use == this || use->HasAsParent(Referenced)) return nullptr;
  // A clip path's use must not name the element being clipped or what holds it.
  if (r.ClipTarget && (r.ClipTarget == Referenced || r.ClipTarget->HasAsParent(Referenced))) return nullptr;
  const Integer left = TSVGReuse::MaxElements - r.Elements;
  const Integer n = CountNodes(Referenced, left);
  if (n > left) {
    // Spent: nothing more is drawn through use in this paint.
    r.Elements = TSVGReuse::MaxElements;
    return nullptr;
  }
  r.Elements += n;
  r.Active.emplace_back(this, Referenced);
  return &r;
}

void TSVGUseElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  THtCanvas* canvas = Document ? Document->Surface.get() : nullptr;
  if (!canvas) return;
  TSVGReuse* r = Enter();
  if (!r) return;
  TActiveUse active{r};
  TSVGElementStyle* style = SVGStyle();
  // The offset of x and y.
  const Boolean moved = style && (!style->X.GetAuto() || !style->Y.GetAuto());
  TSVGCanvasState state(canvas, moved);
  if (moved) {
    const Single x = style->X.GetAuto() ? 0 : style->X.ToPixels(), y = style->Y.GetAuto() ? 0 : style->Y.ToPixels();
    canvas->TranslateTransform(std::isfinite(x) ? x : 0, std::isfinite(y) ? y : 0);
  }
  // Fill and stroke declared on the use go to the referenced element (until its next style pass).
  TSVGElementStyle* target = Referenced->SVGStyle();
  if (style && target) {
    if (style->OwnProp(cspFill)) {
      target->Fill = style->Fill;
      target->FillUrl = style->FillUrl;
    }
    if (style->OwnProp(cspStroke)) target->Stroke = style->Stroke;
  }
  // The referenced element takes the use's opacity in place of that of its own parent, which may never be drawn
  // (definitions).
  TElementStyle* parentStyle = Referenced->Parent() ? Referenced->Parent()->Style() : nullptr;
  const Single keep = parentStyle ? parentStyle->CalculatedOpacity : 0;
  if (parentStyle && style) parentStyle->CalculatedOpacity = style->CalculatedOpacity;
  struct TRestoreOpacity {
    TElementStyle* S;
    Single V;
    ~TRestoreOpacity() {
      if (S) S->CalculatedOpacity = V;
    }
  } restore{parentStyle, keep};
  TSVGCanvasState clip(canvas, false);
  clip.Active = ApplyClip();
  Referenced->Draw(Flow, DI);
}

void TSVGUseElement::AddToPath(THtPath* Path) {
  TSVGReuse* r = Enter();
  if (!r) return;
  TActiveUse active{r};
  Referenced->AddToPath(Path);
}

}  // namespace ht
