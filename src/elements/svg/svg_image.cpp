#include "elements/svg/svg_image.h"

#include <cmath>

#include "base/text_routines.h"
#include "base/url_routines.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "document/document.h"
#include "elements/svg/svg_root_element.h"
#include "elements/svg/svg_style.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"

namespace ht {

HT_DEFINE_CLASS(TSVGImageElement)
HT_DEFINE_CLASS(TSVGForeignObject)

namespace {

// The picture's size is known: decoded pixels or a recorded picture, not one still with the loader.
Boolean Ready(THtImage* I) {
  if (!I || I->LoadState.load(std::memory_order_acquire) == 1) return false;
  return I->HasData() && I->Width > 0 && I->Height > 0;
}

Boolean SupportsImageRef(THtDocument* Doc) {
  const THtCanvasClass cls = Doc ? Doc->CanvasClass() : nullptr;
  return cls && cls->GetFlags().Contains(hcfSupportsImageRef);
}

Single Px(TMeasure M) {
  const Single v = M.ToPixels();
  return std::isfinite(v) ? v : 0;
}

}  // namespace

// ---- Image ----------------------------------------------------------------------------------------------------------

void TSVGImageElement::ParseAttribute(const String& Param, const String& Value) {
  const String old = Url;
  if (Param == u"src") {
    Url = Value;
  } else if (Param == u"xlink:href") {
    // A data: address is taken as it is (its percent signs are part of the data); any other is percent-decoded.
    Url = StrStartsWith(Value, u"data:") ? Value : URLDecode(Value);
  }
  if (Url != old && HI) {
    HI = nullptr;
    if (Document) Document->NeedRecalc = true;
  }
  inherited::ParseAttribute(Param, Value);
}

void TSVGImageElement::LoadImage() {
  if (Url.empty() || !Document) return;
  HI = Document->GetImage(Url, this, SupportsImageRef(Document));
  if (!HI) {
    // The document cannot provide it: never asked again.
    Url.clear();
    return;
  }
  if (Ready(HI) && HI->Animated) {
    Document->Flags.Include(efHasAnimatedImages);
    Document->SubscribetoAnimation();
  }
}

void TSVGImageElement::CalcBoxes(TFlow* Flow) {
  TElementStyle* style = Style();
  if (!style || style->Display() == dsNone) return;
  inherited::CalcBoxes(Flow);
  if (!HI && Document && !Document->LazyImageLoading) LoadImage();
}

void TSVGImageElement::CalcImageSize() {
  TElementStyle* style = Style();
  const Boolean ready = Ready(HI);
  if (ready) {
    const Single zoom = style ? style->Zoom : 1;
    ContentWidth = std::round(HI->Width * zoom);
    ContentHeight = std::round(HI->Height * zoom);
  }
  if (!style) return;
  TMeasure w = style->Width(), h = style->Height();
  const Boolean hasW = !w.GetAuto(), hasH = !h.GetAuto();
  if (hasW) {
    ContentWidth = Px(w);
    if (!hasH && ready) ContentHeight = ContentWidth * HI->Height / HI->Width;
  }
  if (hasH) {
    ContentHeight = Px(h);
    if (!hasW && ready) ContentWidth = ContentHeight * HI->Width / HI->Height;
  }
}

void TSVGImageElement::UpdateBounds() {
  TSVGElementStyle* style = SVGStyle();
  if (!style) return;
  const Single x = Px(style->X), y = Px(style->Y);
  OuterRect = TRectF{x, y, x + ContentWidth, y + ContentHeight};
}

void TSVGImageElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) { DrawInnerElements(Flow, DI); }

void TSVGImageElement::DrawInnerElements(TFlow*, const THtDrawInfo&) {
  // Reached from the inline or the block paint (the built-in sheet makes image an inline block).
  THtCanvas* canvas = Document ? Document->Surface.get() : nullptr;
  if (!canvas) return;
  TSVGCanvasState clip(canvas, false);
  clip.Active = ApplyClip();
  CalcImageSize();
  UpdateBounds();
  DrawImage(OuterRect);
}

void TSVGImageElement::DrawImage(const TRectF& R) {
  THtDocument* doc = Document;
  if (!doc || !doc->Surface) return;
  CalcImageSize();
  // With lazy loading the picture is asked for when it first paints.
  if (!HI && doc->LazyImageLoading) {
    LoadImage();
    CalcImageSize();
  }
  if (!HI || (!Ready(HI) && !SupportsImageRef(doc))) return;
  if (!(ContentWidth > 0) || !(ContentHeight > 0)) return;
  TElementStyle* style = Style();
  const Single opacity = style ? std::clamp(style->Opacity(), 0.0f, 1.0f) : 1;
  doc->Surface->DrawImage(HI, TRectF{R.Left, R.Top, R.Left + ContentWidth, R.Top + ContentHeight}, opacity);
}

Boolean TSVGImageElement::ContainsPoint(Single X, Single Y, Single, Single, Boolean, Boolean Outside) {
  UpdateBounds();
  TElementStyle* style = Style();
  if (Outside || !style || style->Display() == dsNone) return false;
  const TPointF p = LocalPoint(X, Y);
  return p.X >= OuterRect.Left && p.X < OuterRect.Right && p.Y >= OuterRect.Top && p.Y < OuterRect.Bottom;
}

void TSVGImageElement::ClearJointMatrices() {
  inherited::ClearJointMatrices();
  // Looked up again (from the cache) at the next box pass or paint.
  HI = nullptr;
}

// ---- foreignObject --------------------------------------------------------------------------------------------------

Boolean TSVGForeignObject::CalcStyle(TCSSStyleSheet* Styles) {
  const Boolean result = inherited::CalcStyle(Styles);
  // Placed at its x and y of the drawing's user space, out of any flow.
  if (TElementStyle* s = Style(); s && OwnsStyle()) s->SetPosition(epAbsolute);
  return result;
}

void TSVGForeignObject::AdjustComputedStyle() {
  inherited::AdjustComputedStyle();
  // Painted with the drawing, in its layer: the drawing paints its content in one pass.
  if (TElementStyle* s = Style(); s && OwnsStyle()) s->ZIndex = 0;
}

void TSVGForeignObject::FindContainer() {
  TStyledHTMLNode* found = nullptr;
  for (TElement* p = Parent(); p; p = p->Parent())
    if (Is<TSVGElement>(p)) {
      found = p;
      break;
    }
  if (!found) found = Document ? static_cast<TStyledHTMLNode*>(Document) : AsStyledNode(Root());
  if (found != Container) {
    Container = found;
    BindStyle();
  }
}

void TSVGForeignObject::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  const String& p = Param;
  if (p == u"display" || p == u"opacity" || p == u"font-size" || p == u"transform" || p == u"text-anchor") {
    AddVirtualCSS2(p, SVGDeclarationValue(Value));
  } else if (p == u"font-family") {
    AddVirtualCSS2(p, SVGFontFamilyValue(Value));
  } else if (p == u"x") {
    AddVirtualCSS2(u"left", SVGDeclarationValue(Value));
  } else if (p == u"y") {
    AddVirtualCSS2(u"top", SVGDeclarationValue(Value));
  }
}

void TSVGForeignObject::GetTransformOrigin(Single& OX, Single& OY, Single, Single, TTransform& T) {
  SVGBoxTransformOrigin(OuterRect, OX, OY, T);
}

void TSVGForeignObject::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  // The HTML lands in the drawing's user space, under the svg element's matrix.
  // The box stands at its x and y there (declared as left and top, which no containing block places here).
  THtDrawInfo d = DI;
  d.CX = d.CY = 0;
  if (TElementStyle* s = Style()) {
    if (s->PropertySet[static_cast<size_t>(cspLeft)]) d.CX = LengthPx(s->Left(), 0) - OuterRect.Left;
    if (s->PropertySet[static_cast<size_t>(cspTop)]) d.CY = LengthPx(s->Top(), 0) - OuterRect.Top;
  }
  inherited::DrawInnerElements(Flow, d);
}

}  // namespace ht
