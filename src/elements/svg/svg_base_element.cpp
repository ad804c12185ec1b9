#include "elements/svg/svg_base_element.h"

#include <algorithm>
#include <cmath>

#include "base/graphics_routines.h"
#include "canvas/brush.h"
#include "canvas/canvas.h"
#include "canvas/path.h"
#include "canvas/pen.h"
#include "css/css_transform.h"
#include "document/document.h"
#include "elements/svg/svg_paint_servers.h"
#include "elements/svg/svg_references.h"
#include "elements/svg/svg_root_element.h"
#include "elements/svg/svg_shapes.h"
#include "elements/svg/svg_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"

namespace ht {

HT_DEFINE_CLASS(TSVGBaseElement)

TSVGCanvasState::TSVGCanvasState(THtCanvas* ACanvas, Boolean AActive) : Canvas(ACanvas), Active(AActive && ACanvas) {
  if (Active) Canvas->SaveState();
}

TSVGCanvasState::~TSVGCanvasState() {
  if (Active) Canvas->RestoreState();
}

TSVGBaseElement::TSVGBaseElement() = default;

TSVGBaseElement::~TSVGBaseElement() {
  SetClipNode(nullptr);
  if (IndexedIn) IndexedIn->ForgetIds();
}

void TSVGBaseElement::SetParent(THtNode* Value) {
  // Moved elsewhere (or taken out to be freed): the drawing it leaves must not name it any more.
  if (IndexedIn) IndexedIn->ForgetIds();
  inherited::SetParent(Value);
}

TSVGElementStyle* TSVGBaseElement::SVGStyle() const { return dynamic_cast<TSVGElementStyle*>(BaseStyle()); }

TSVGElement* TSVGBaseElement::SVGContainer() const { return dynamic_cast<TSVGElement*>(Container); }

// ---- Classes of the content -----------------------------------------------------------------------------------------

THtNodeClass TSVGBaseElement::GetElementClass(const String& Tag, THtNode* ARoot) {
  if (Tag == u"a") return TSVGAElement::ClassRef();
  return inherited::GetElementClass(Tag, ARoot);
}

const TBaseElementStyleMeta* TSVGBaseElement::ElementStyleClass() { return TSVGElementStyle::ClassRef(); }

// ---- Attributes -----------------------------------------------------------------------------------------------------

void TSVGBaseElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  TSVGElementStyle* style = SVGStyle();
  const String& p = Param;
  if (p == u"clip-path") {
    const size_t hash = Value.find(u'#');
    if (hash == String::npos) return;
    String id = Value.substr(hash + 1);
    const size_t close = id.find(u')');
    if (close != String::npos) id.resize(close);
    SetClipReference(id);
  } else if (p == u"display" || p == u"opacity" || p == u"transform" || p == u"text-anchor" || p == u"fill" ||
             p == u"fill-opacity" || p == u"fill-rule" || p == u"font-size" || p == u"stroke" ||
             p == u"stroke-width" || p == u"stroke-opacity" || p == u"stroke-dasharray" ||
             p == u"stroke-linejoin" || p == u"stroke-linecap" || p == u"shape-rendering" || p == u"stop-color" ||
             p == u"stop-opacity") {
    AddVirtualCSS2(p, SVGDeclarationValue(Value));
  } else if (p == u"font-family") {
    AddVirtualCSS2(p, SVGFontFamilyValue(Value));
  } else if (!style) {
    return;
  } else if (p == u"offset") {
    style->StopOffset.Parse(Value);
  } else if (p == u"x") {
    style->X.Parse(Value);
  } else if (p == u"y") {
    style->Y.Parse(Value);
  } else if (p == u"dx") {
    style->DX.Parse(Value);
  } else if (p == u"dy") {
    style->DY.Parse(Value);
  }
}

// ---- Container and clip path ----------------------------------------------------------------------------------------

void TSVGBaseElement::FindContainer() {
  // The nearest svg element, taken from the parent in constant time: a deep drawing must not walk its ancestors once
  // per element.
  TStyledHTMLNode* found = nullptr;
  TElement* parent = Parent();
  if (parent) {
    if (Is<TSVGElement>(parent))
      found = parent;
    else if (Is<TSVGBaseElement>(parent) && parent->Container && Is<TSVGElement>(parent->Container))
      found = parent->Container;
  }
  if (!found)
    for (TElement* p = parent; p; p = p->Parent())
      if (Is<TSVGElement>(p)) {
        found = p;
        break;
      }
  if (!found) {
    // Outside any drawing the element is laid out in its nearest block's line flow, as any element there is: that
    // block must be its container, or the blocks it chains would outlive the flow they were linked into.
    inherited::FindContainer();
    return;
  }
  if (found != Container) {
    Container = found;
    BindStyle();
  }
  if (!ClipReference.empty() && !ClipNode && SVGContainer()) ResolveClipPath();
}

void TSVGBaseElement::SetClipReference(const String& Value) {
  if (Value == ClipReference) return;
  ClipReference = Value;
  SetClipNode(nullptr);
}

void TSVGBaseElement::SetClipNode(THtNode* Node) {
  auto* clip = dynamic_cast<TSVGClipPathElement*>(Node);
  if (clip == ClipNode) return;
  if (auto* old = static_cast<TSVGClipPathElement*>(ClipNode)) old->Referrers.erase(this);
  ClipNode = clip;
  if (clip) clip->Referrers.insert(this);
}

void TSVGBaseElement::ResolveClipPath() {
  TSVGElement* svg = SVGContainer();
  if (!svg || ClipReference.empty()) return;
  SetClipNode(svg->FindClipPath(ClipReference));
}

Boolean TSVGBaseElement::ApplyClip() {
  if (!ClipNode && !ClipReference.empty()) ResolveClipPath();
  if (!ClipNode || !Document || !Document->Surface) return false;
  THtCanvas* canvas = Document->Surface.get();
  canvas->SaveState();
  // A use in the clip path must not name this element or what holds it.
  TSVGElement* svg = SVGContainer();
  TSVGReuse* reuse = svg ? &svg->ReuseRoot()->Reuse : nullptr;
  THtNode* const oldTarget = reuse ? reuse->ClipTarget : nullptr;
  if (reuse) reuse->ClipTarget = this;
  struct TRestore {
    TSVGReuse* R;
    THtNode* Old;
    ~TRestore() {
      if (R) R->ClipTarget = Old;
    }
  } restore{reuse, oldTarget};
  // One path child clips with its own path; anything else with the outline of all its shapes.
  TSVGBaseElement* only = nullptr;
  Integer shapes = 0;
  for (Integer i = 0; i < ClipNode->Count(); ++i)
    if (auto* e = dynamic_cast<TSVGBaseElement*>(ClipNode->GetNode(i))) {
      only = e;
      ++shapes;
    }
  auto* path = shapes == 1 ? dynamic_cast<TSVGPathElement*>(only) : nullptr;
  if (path) {
    path->EnsurePath();
    if (path->BasePath) {
      canvas->IntersectClip(path->BasePath.get());
      return true;
    }
  }
  std::unique_ptr<THtPath> clip = canvas->ClassType()->PathClass()->Create(false);
  if (auto* base = dynamic_cast<TSVGBaseElement*>(ClipNode))
    base->AddToPath(clip.get());
  else
    for (Integer i = 0; i < ClipNode->Count(); ++i)
      if (auto* e = dynamic_cast<TSVGBaseElement*>(ClipNode->GetNode(i))) e->AddToPath(clip.get());
  clip->EndPath();
  canvas->IntersectClip(clip.get());
  return true;
}

// ---- Geometry -------------------------------------------------------------------------------------------------------

template <class TLeaf, class TContainer>
void TSVGBaseElement::WalkGeometry(TLeaf&& Leaf, TContainer&& Container) {
  std::vector<THtNode*> stack;
  for (Integer i = Count() - 1; i >= 0; --i) stack.push_back(GetNode(i));
  while (!stack.empty()) {
    auto* e = dynamic_cast<TSVGBaseElement*>(stack.back());
    stack.pop_back();
    if (!e) continue;
    if (!e->IsGeometryContainer()) {
      Leaf(*e);
      continue;
    }
    Container(*e);
    for (Integer i = e->Count() - 1; i >= 0; --i) stack.push_back(e->GetNode(i));
  }
}

void TSVGBaseElement::AddToPath(THtPath* Path) {
  WalkGeometry([&](TSVGBaseElement& Shape) { Shape.AddToPath(Path); }, [](TSVGBaseElement&) {});
}

void TSVGBaseElement::GetStats(TSVGStats& Stats) {
  ++Stats.Primitives;
  WalkGeometry([&](TSVGBaseElement& Shape) { Shape.GetStats(Stats); }, [&](TSVGBaseElement&) { ++Stats.Primitives; });
}

// ---- Fill and stroke ------------------------------------------------------------------------------------------------

Cardinal TSVGBaseElement::FillColor(Single F) {
  TSVGElementStyle* style = SVGStyle();
  if (!style || style->Fill == 0 || style->Fill == SVGColorNone) return 0;
  const Single own = std::clamp(style->Opacity(), 0.0f, 1.0f);
  // The cached value unless a transition may be moving it between style passes.
  const Single fill = style->FFillOpacity >= 0 && !style->Transitions ? style->FFillOpacity : style->FillOpacity();
  return ScaleColorAlpha(style->Fill, std::clamp(F * fill * own, 0.0f, 1.0f));
}

namespace {

Boolean SameRect(const TRectF& A, const TRectF& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

}  // namespace

THtBrush* TSVGBaseElement::GetFillBrush(Single F, const TRectF& FillRect) {
  TSVGElementStyle* style = SVGStyle();
  if (!style || !Document || !Document->Surface) return nullptr;
  if (!style->FillUrl.empty()) {
    TSVGElement* svg = SVGContainer();
    const Integer epoch = svg ? svg->IdEpochs() : -1;
    TBrushKey* k = FBrushKey.get();
    // An image brush is made afresh each time: its picture belongs to the document's cache, which may drop it.
    if (!k || k->Url != style->FillUrl || !SameRect(k->Rect, FillRect) || k->Opacity != F || k->Epoch != epoch ||
        k->Svg != svg || (PaintServerBrush && PaintServerBrush->Kind == hbImage)) {
      PaintServerBrush = BuildPaintServerBrush(this, FillRect, F);
      if (!k) FBrushKey = std::make_unique<TBrushKey>();
      *FBrushKey = TBrushKey{style->FillUrl, FillRect, F, epoch, svg};
    }
    return PaintServerBrush.get();
  }
  // A colour fill: whatever a former url() fill built goes.
  PaintServerBrush.reset();
  FBrushKey.reset();
  const Cardinal c = FillColor(F);
  if ((c >> 24) == 0) return nullptr;
  return Document->Surface->GetBrush(c);
}

namespace {

// The stroke width in force: an absent width strokes 1 pixel, a declared one its value.
Single PenWidth(const TSVGElementStyle& S) { return S.FStrokeWidth < 0 ? 1.0f : S.FStrokeWidth; }
// The stroke opacity in force (an absent one counts as 1).
Single PenOpacity(const TSVGElementStyle& S) { return S.FStrokeOpacity < 0 ? 1.0f : S.FStrokeOpacity; }

}  // namespace

THtPen* TSVGBaseElement::GetStrokePen(Single F) {
  TSVGElementStyle* style = SVGStyle();
  if (!style || style->Stroke == 0 || style->Stroke == SVGColorNone || !Document || !Document->Surface) return nullptr;
  // A declared width or opacity of 0 strokes nothing.
  if (style->FStrokeWidth == 0) return nullptr;
  const Cardinal c = ScaleColorAlpha(style->Stroke, std::clamp(PenOpacity(*style) * F, 0.0f, 1.0f));
  if ((c >> 24) == 0) return nullptr;
  THtPen* pen = Document->Surface->GetPen(c, 1.0f);
  pen->SetLineJoin(style->StrokeLineJoin);
  pen->SetLineCap(style->StrokeLineCap);
  const Single width = PenWidth(*style);
  pen->SetWidth(width);
  // Pens count dash lengths and the offset in pen widths; SVG gives them in user units.
  const Single offset = style->StrokeDashOffset.ToPixels();
  pen->SetDashOffset(std::isfinite(offset) && width > 0 ? offset / width : 0);
  if (!style->StrokeDashArray.empty()) {
    // A dash list of zeros or negative lengths would draw nothing or never end: it strokes solid.
    Single sum = 0;
    Boolean negative = false;
    for (Single d : style->StrokeDashArray) {
      if (d < 0) negative = true;
      sum += d;
    }
    if (!negative && sum > 0) pen->SetDashes(style->StrokeDashArray);
  }
  return pen;
}

Boolean TSVGBaseElement::HasStroke() {
  TSVGElementStyle* style = SVGStyle();
  if (!style || style->Stroke == 0 || style->Stroke == SVGColorNone) return false;
  const Single own = std::clamp(style->Opacity(), 0.0f, 1.0f);
  const Cardinal c = ScaleColorAlpha(style->Stroke, std::clamp(PenOpacity(*style) * own, 0.0f, 1.0f));
  return (c >> 24) != 0 && style->FStrokeWidth > 0;
}

Boolean TSVGBaseElement::HasFill(Single F) {
  TSVGElementStyle* style = SVGStyle();
  if (!style) return false;
  return !style->FillUrl.empty() || (FillColor(F) >> 24) != 0;
}

Single TSVGBaseElement::StrokeHalf() {
  TSVGElementStyle* style = SVGStyle();
  return style && HasStroke() ? style->FStrokeWidth / 2 : 0;
}

TPointF TSVGBaseElement::LocalPoint(Single X, Single Y) {
  TPointF p{X, Y};
  PointToLocal(p);
  return p;
}

// ---- Style pass -----------------------------------------------------------------------------------------------------

void TSVGBaseElement::AdjustComputedStyle() {
  inherited::AdjustComputedStyle();
  if (TElementStyle* style = Style(); style && OwnsStyle()) style->ZIndex = 0;
}

void TSVGBaseElement::UpdateStyleFlags() {
  inherited::UpdateStyleFlags();
  TSVGElementStyle* style = SVGStyle();
  if (!style) return;
  // 1. The stroke width and opacity cached: an absent one stays negative ("not declared"), a declared 0 stays 0.
  // What the element does not declare itself comes from its parent's cache (parents are styled first), so a deep
  // drawing never climbs its ancestors once per element.
  const Single oldWidth = style->FStrokeWidth, oldOpacity = style->FStrokeOpacity;
  auto* parentStyle = Parent() ? dynamic_cast<TSVGElementStyle*>(Parent()->BaseStyle()) : nullptr;
  const Boolean parentCached = parentStyle && Is<TSVGBaseElement>(Parent());
  if (style->OwnProp(cspStrokeWidth) || !parentCached) {
    if (style->StrokeWidthDeclared()) {
      const Single w = style->StrokeWidth().ToPixels();
      style->FStrokeWidth = std::isfinite(w) ? std::max(w, 0.0f) : 0;
    } else {
      style->FStrokeWidth = -1;
    }
  } else {
    style->FStrokeWidth = parentStyle->FStrokeWidth;
  }
  if (style->OwnProp(cspStrokeOpacity) || !parentCached) {
    Single o = 1;
    style->FStrokeOpacity = style->GetNumberProp(cspStrokeOpacity, o, true, true) && std::isfinite(o) ? o : -1;
  } else {
    style->FStrokeOpacity = parentStyle->FStrokeOpacity;
  }
  // fill-opacity likewise (clamped as FillOpacity clamps it).
  if (style->OwnProp(cspFillOpacity) || !parentCached || parentStyle->FFillOpacity < 0)
    style->FFillOpacity = style->FillOpacity();
  else
    style->FFillOpacity = parentStyle->FFillOpacity;
  // 2. What the shape caches from its style, and its box.
  StyleUpdated(oldWidth != style->FStrokeWidth || oldOpacity != style->FStrokeOpacity);
  UpdateBounds();
  // 3. The own matrix, about the box.
  if (style->HasTransform()) {
    CalcTransformMatrix(0, 0);
    if (M.Flags != mfIdentity) {
      InitJointMatrix();
      MJoint->MultiplyData(M);
    }
  } else {
    M.Reset();
  }
}

void TSVGBaseElement::RecalcStyle() {
  // A change to one element restyles the whole drawing.
  if (TSVGElement* svg = SVGContainer())
    svg->RecalcStyle();
  else
    inherited::RecalcStyle();
}

// ---- Transform ------------------------------------------------------------------------------------------------------

void TSVGBaseElement::GetTransformOrigin(Single& OX, Single& OY, Single, Single, TTransform& T) {
  SVGBoxTransformOrigin(OuterRect, OX, OY, T);
}

Boolean TSVGBaseElement::ApplyTransform(Single CX, Single CY) {
  TElementStyle* style = Style();
  Boolean result = true;
  if (style && style->Transitions && style->PropertySet[static_cast<size_t>(cspTransition)])
    result = CalcTransformMatrix(CX, CY);
  if (M.Flags == mfIdentity) return result;
  // A transform that flattens an axis draws nothing, and leaves the canvas as it was.
  if (SVGZero(std::fabs(M.m11()) + std::fabs(M.m12())) || SVGZero(std::fabs(M.m21()) + std::fabs(M.m22())))
    return false;
  if (!Document || !Document->Surface) return result;
  Document->Surface->SaveState();
  Document->Surface->MatrixTransform(M, true);
  return true;
}

// ---- Painting -------------------------------------------------------------------------------------------------------

void TSVGBaseElement::DrawChildren(TFlow* Flow, const THtDrawInfo& DI) {
  TFlow* flow = SelfFlow ? SelfFlow.get() : Flow;
  for (Integer i = 0; i < Count(); ++i) {
    TElement* child = AsElement(GetNode(i));
    if (!child || child->IsTextNode() || !child->BaseStyle() || child->BaseStyle()->Display() == dsNone) continue;
    child->Draw(flow, DI);
  }
}

void TSVGBaseElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  THtCanvas* canvas = Document ? Document->Surface.get() : nullptr;
  if (!canvas) return;
  TSVGCanvasState clip(canvas, false);
  clip.Active = ApplyClip();
  TSVGCanvasState drag(canvas, Flags.Contains(efDrag));
  if (drag.Active)
    canvas->TranslateTransform(static_cast<Single>(Document->DragX), static_cast<Single>(Document->DragY));
  DrawChildren(Flow, DI);
}

// ---- Boxes and layout -----------------------------------------------------------------------------------------------

void TSVGBaseElement::CalcBoxes(TFlow* Flow) {
  if (Flow) {
    THtLineBlock* b = LineBlocks->Count() > 0 ? LineBlocks->GetBlock(0) : LineBlocks->CreateBlock(this);
    b->Flags.Exclude(trfProcessed);
    b->Flags.Include(trfOutofFlow);
    Flow->AddBlock(b);
  }
  for (Integer i = 0; i < Count(); ++i) {
    TElement* child = AsElement(GetNode(i));
    if (child && !child->IsTextNode()) child->CalcBoxes(Flow);
  }
}

Boolean TSVGBaseElement::CalcLayout() {
  if (IsReplacedElement()) return true;
  return inherited::CalcLayout();
}

// ---- Hit testing and the pointer ------------------------------------------------------------------------------------

Boolean TSVGBaseElement::HitTest(Single X, Single Y, Boolean SelfOnly, Boolean Outside) {
  TElementStyle* style = Style();
  if (!style || style->Display() == dsNone) return false;
  if (!Flags.Contains(efDrawn) || !Flags.Contains(efVisible) || Flags.Contains(efDragMoved)) return false;
  return ContainsPoint(X, Y, 0, 0, SelfOnly, Outside);
}

Boolean TSVGBaseElement::MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) {
  Flags.Include(efHasOutOfFlowElements);
  return inherited::MouseMove(X, Y, State, Outside, DI);
}

void SVGBoxTransformOrigin(const TRectF& Box, Single& OX, Single& OY, TTransform& T) {
  // One axis: the near edge, the far edge, the middle, or a length (percentages of the box's whole-pixel size).
  const auto axis = [](TMeasure& M, TMeasureFlag Near, TMeasureFlag Far, Single Low, Single High) {
    if (M.Flags.Contains(Near)) return Low;
    if (M.Flags.Contains(Far)) return High;
    if (M.Flags.Contains(mfCenter)) return (Low + High) / 2;
    Single ref = std::round(High - Low);
    M.Parent = &ref;
    const Single v = M.ToPixels();
    M.Parent = nullptr;
    return v;
  };
  OX = axis(T.OriginX, mfLeft, mfRight, Box.Left, Box.Right);
  OY = axis(T.OriginY, mfTop, mfBottom, Box.Top, Box.Bottom);
}

String SVGFontFamilyValue(const String& Value) {
  String name = SVGDeclarationValue(Value);
  std::erase_if(name, [](Char c) { return c == u'\'' || c == u'"' || c == u'\\'; });
  return u"'" + name + u"'";
}

String SVGDeclarationValue(const String& Value) {
  const size_t end = Value.find_first_of(u";{}");
  return end == String::npos ? Value : Value.substr(0, end);
}

Boolean SegmentHitTest(Single x1, Single y1, Single x2, Single y2, Single px, Single py, Single t) {
  // 1. The rectangle spanning the two end points.
  Single left = std::min(x1, x2), right = std::max(x1, x2);
  Single top = std::min(y1, y2), bottom = std::max(y1, y2);
  // 2. Whether the segment is longer than the tolerance both ways.
  const Boolean bothExceed = right - left > t && bottom - top > t;
  // 3. Grown by whole pixels until each side reaches the tolerance (in one step: the loop of pixel steps would run
  // for ever on an infinite tolerance).
  if (std::isfinite(t)) {
    if (t > right - left) {
      const Single steps = std::ceil((t - (right - left)) / 2);
      left -= steps;
      right += steps;
    }
    if (t > bottom - top) {
      const Single steps = std::ceil((t - (bottom - top)) / 2);
      top -= steps;
      bottom += steps;
    }
  }
  // 4. Left and top included, right and bottom excluded.
  const Boolean inside = px >= left && px < right && py >= top && py < bottom;
  // 5. A slanted segment also needs the point near its line.
  if (bothExceed && inside) {
    const Single a = y1 - y2, b = x2 - x1, c = x1 * y2 - x2 * y1;
    const Single len = std::sqrt(a * a + b * b);
    return len > 0 && std::fabs(a * px + b * py + c) / len < t;
  }
  return inside;
}

}  // namespace ht
