/*
 * Sizes an svg box for the layout around it, paints its content through one canvas matrix and
 * takes points back through the inverse. HasIntrinsicSize sets the pixel size and the scales
 * VXRatio and VYRatio; DrawInnerElements and ContentToUser both read them and share
 * ViewBoxOffsets, so the two mappings must change together. Draw styles and boxes the content at
 * the first paint that gets that far; until ChildrenBoxed is set, the style and box passes leave
 * the content alone. The indexes of clip paths and ids are filled on demand, hold plain pointers
 * and are dropped at each style pass.
 */
#include "elements/svg/svg_root_element.h"

#include <algorithm>
#include <cmath>

#include "base/string_parser.h"
#include "platform/rtl/strings.h"
#include "canvas/canvas.h"
#include "document/document.h"
#include "elements/svg/svg_image.h"
#include "elements/svg/svg_references.h"
#include "elements/svg/svg_shapes.h"
#include "elements/svg/svg_style.h"
#include "layout/element_layout_helpers.h"
#include "layout/flow.h"

namespace ht {

HT_DEFINE_CLASS(TSVGElement)

TSVGElement::TSVGElement() = default;

// The content is still alive here (children go after the element's own part): the clip paths forget this index.
TSVGElement::~TSVGElement() {
  ForgetClipPaths();
  // Each indexed element points back here through IndexedIn, and that pointer must be cleared
  // before this object is gone.
  ForgetIds();
}

THtNodeClass TSVGElement::GetElementClass(const String& Tag, THtNode* ARoot) {
  if (Tag == u"a") return TSVGAElement::ClassRef();
  // Text directly inside an svg element is never shown.
  if (Tag.empty()) return nullptr;
  return inherited::GetElementClass(Tag, ARoot);
}

const TBaseElementStyleMeta* TSVGElement::ElementStyleClass() { return TSVGElementStyle::ClassRef(); }

// A nested drawing is painted under the canvas matrix of the drawing around it, which already
// carries the page offset, so it adds none of its own.
Single TSVGElement::GetSurfaceLeft() { return Nested ? 0 : inherited::GetSurfaceLeft(); }

Single TSVGElement::GetSurfaceTop() { return Nested ? 0 : inherited::GetSurfaceTop(); }

// ---- Attributes -----------------------------------------------------------------------------------------------------

namespace {

// A viewBox number; what is no finite number reads 0.
Single FiniteNumber(Double V) { return std::isfinite(V) ? FiniteLength(V) : 0; }

}  // namespace

void TSVGElement::ParseAttribute(const String& Param, const String& Value) {
  const String& p = Param;
  if (p == u"display" || p == u"opacity" || p == u"transform" || p == u"text-anchor" || p == u"fill" ||
      p == u"fill-opacity" || p == u"font-size" || p == u"shape-rendering" || p == u"stroke" ||
      p == u"stroke-width" || p == u"stroke-opacity" || p == u"stroke-linejoin" || p == u"stroke-linecap") {
    AddVirtualCSS2(p, SVGDeclarationValue(Value));
  } else if (p == u"font-family") {
    String name = SVGDeclarationValue(Value);
    // The name is put between single quotes below, so a quote or backslash left in it would end or
    // escape the quoted string.
    std::erase_if(name, [](Char c) { return c == u'\'' || c == u'"' || c == u'\\'; });
    AddVirtualCSS(p + u": '" + name + u"'");
  } else if (p == u"offset") {
    if (auto* s = dynamic_cast<TSVGElementStyle*>(BaseStyle())) s->StopOffset.Parse(Value);
  } else if (p == u"preserveaspectratio") {
    // Only the exact word none and the ending slice are looked for: xMidYMid slice gives paSlice,
    // and any other value, an unknown word included, gives paMeet.
    PreserveAspect = Value == u"none" ? paNone : Value.ends_with(u"slice") ? paSlice : paMeet;
  } else if (p == u"viewbox") {
    HasViewBox = true;
    TStringParser sp(Value);
    const Single x = FiniteNumber(sp.ReadNum());
    const Single y = FiniteNumber(sp.ReadNum());
    const Single w = FiniteNumber(sp.ReadNum());
    const Single h = FiniteNumber(sp.ReadNum());
    // Kept as edges, not as a size: 10 20 100 50 becomes 10, 20, 110, 70, and readers subtract to
    // get the width back. The sums are formed in double before they are narrowed.
    ViewBox = TRectF{x, y, FiniteLength(double(x) + w), FiniteLength(double(y) + h)};
  } else if (p == u"x") {
    // x and y travel as left and top. DrawInnerElements reads them back for a nested drawing, and
    // only when the property was set.
    AddVirtualCSS2(u"left", SVGDeclarationValue(Value));
  } else if (p == u"y") {
    AddVirtualCSS2(u"top", SVGDeclarationValue(Value));
  }
  inherited::ParseAttribute(Param, Value);
}

// ---- Size -----------------------------------------------------------------------------------------------------------

Boolean TSVGElement::HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) {
  HasRatio = true;
  // Nested is settled here, so this must run before the paint and before OuterSVG, which trust it.
  // Without a parent the earlier value stays.
  if (TElement* parent = Parent()) Nested = Is<TSVGBaseElement>(parent);
  TElementStyle* s = Style();
  if (!s) {
    // Without a style the box is 300 by 150 and the scales keep the values they have.
    Width = FIntrinsicWidth = 300;
    Height = FIntrinsicHeight = 150;
    return true;
  }
  const Single zoom = s->Zoom;
  TMeasure wm = s->Width(), hm = s->Height();
  const Boolean wSet = !wm.GetAuto(), hSet = !hm.GetAuto();
  const Double wpx = FiniteLength(wm.ToPixels()), hpx = FiniteLength(hm.ToPixels());
  Integer W = 0, H = 0;
  if (HasViewBox) {
    const Double vbW = static_cast<Double>(ViewBox.Right) - ViewBox.Left;
    const Double vbH = static_cast<Double>(ViewBox.Bottom) - ViewBox.Top;
    VXRatio = vbW > 0 ? wpx * zoom / vbW : 1;
    VYRatio = vbH > 0 ? hpx * zoom / vbH : 1;
    const TDisplayStyle d = s->Display();
    // With one side given, its scale serves both axes and the other side follows from the viewBox.
    // For a viewBox of 200 by 100, a height of 50 and zoom 1, VYRatio is 0.5 and the width becomes
    // 100.
    if (!wSet && hSet) {
      VXRatio = VYRatio;
      W = TruncPx(vbW * VXRatio);
      H = RoundPx(hpx);
    } else if (!hSet && wSet) {
      VYRatio = VXRatio;
      H = TruncPx(vbH * VYRatio);
      W = RoundPx(wpx);
    } else if (!wSet && !hSet && (d == dsInline || d == dsInlineBlock)) {
      // An inline drawing with neither side given fills its container and takes its height from
      // the viewBox: 200 by 100 in a container 600 wide, with no deltas, gives 600 by 300 and a
      // scale of 3. A viewBox without width has no ratio to follow, so the height is 0.
      const Double inner = Container ? Container->InnerWidth : 0;
      W = RoundPx(inner - OuterDeltaX() - InnerDeltaX());
      if (vbW != 0) {
        H = RoundPx(W * vbH / vbW);
        VXRatio = VYRatio = W / vbW;
      } else {
        H = 0;
      }
    } else if (!wSet && !hSet) {
      // In other display modes the viewBox's own size is the box, one user unit to a pixel.
      W = TruncPx(vbW);
      H = TruncPx(vbH);
      VXRatio = VYRatio = 1;
    } else {
      W = RoundPx(wpx);
      H = RoundPx(hpx);
    }
    // The smaller scale shows the whole viewBox, the larger one covers the whole box, and paNone
    // keeps both and stretches. A viewBox of 100 by 100 in a box of 300 by 100 at zoom 1 has
    // scales 3 and 1: meet uses 1, slice uses 3.
    if (PreserveAspect == paMeet)
      VXRatio = VYRatio = std::min(VXRatio, VYRatio);
    else if (PreserveAspect == paSlice)
      VXRatio = VYRatio = std::max(VXRatio, VYRatio);
    // Dividing by an extremely small viewBox side can overflow to infinity, which must not reach
    // the canvas matrix.
    if (!std::isfinite(VXRatio)) VXRatio = 1;
    if (!std::isfinite(VYRatio)) VYRatio = 1;
  } else {
    // Without a viewBox a user unit is one pixel times the zoom, and a missing side falls back to
    // 300 or 150.
    VXRatio = VYRatio = zoom;
    W = wSet ? RoundPx(wpx) : 300;
    H = hSet ? RoundPx(hpx) : 150;
  }
  // A container narrower than the deltas taken off it would otherwise give a negative width.
  W = std::max(W, 0);
  H = std::max(H, 0);
  if (SelfFlow) {
    // These limits are only lowered here, so the flow does not ask for more room than the drawing
    // takes.
    SelfFlow->MinWidth = std::min(SelfFlow->MinWidth, static_cast<Single>(W));
    SelfFlow->MaxContentWidth = std::min(SelfFlow->MaxContentWidth, static_cast<Single>(W));
  }
  // The private copies outlive this call: the content width methods answer from them, and
  // CalcLayout restores the content size from them.
  FIntrinsicWidth = Width = W;
  FIntrinsicHeight = Height = H;
  ContentWidth = static_cast<Single>(W);
  ContentHeight = static_cast<Single>(H);
  return true;
}

Single TSVGElement::MinContentWidth() {
  TElementStyle* s = Style();
  // A percentage depends on the container whose width may still be in question, so it is treated
  // like auto and answered with the intrinsic width.
  if (s && !s->Width().GetAuto() && s->Width().MUnit() != muPercent) return inherited::MinContentWidth();
  return static_cast<Single>(FIntrinsicWidth);
}

Single TSVGElement::MaxContentWidth() {
  TElementStyle* s = Style();
  // InnerWidth has to be current here; CalcBlockSizes therefore runs CalcBoxSize before it asks
  // for this value.
  if (s && !s->Width().GetAuto() && s->Width().MUnit() != muPercent) return FiniteLength(InnerWidth);
  return static_cast<Single>(FIntrinsicWidth);
}

void TSVGElement::CalcBlockSizes() {
  const Single dX = InnerDeltaX() + OuterDeltaX();
  const Single dY = InnerDeltaY() + OuterDeltaY();
  CalcBoxSize(dX, dY, static_cast<Single>(MinWidth()), static_cast<Single>(MaxWidth()));
  TElementStyle* s = Style();
  const TDisplayStyle d = s ? s->Display() : dsInline;
  if ((d == dsInlineBlock || d == dsInlineFlex) && (SizeFlags & szWidthFixed) == 0) InnerWidth = MaxContentWidth();
  // InnerWidth may have been replaced after CalcBoxSize, so the right edge is worked out again
  // from it.
  OuterRect.Right = OuterRect.Left + InnerWidth + dX;
}

Boolean TSVGElement::CalcLayout() {
  // The element layer's layout may not move or resize the box.
  const TRectF keep = OuterRect;
  const Boolean result = inherited::CalcLayout();
  OuterRect = keep;
  CalcRects();
  if (SelfFlow) SelfFlow->ContentRect = TRectF{0, 0, keep.Right - keep.Left, keep.Bottom - keep.Top};
  // Before the first paint the content has no boxes to lay out; Draw makes this call itself once
  // it has created them.
  if (ChildrenBoxed) LayOutForeignObjects();
  ContentWidth = static_cast<Single>(FIntrinsicWidth);
  ContentHeight = static_cast<Single>(FIntrinsicHeight);
  return result;
}

// ---- Lazy content ---------------------------------------------------------------------------------------------------

Boolean TSVGElement::CalcChildStyles(TCSSStyleSheet* Styles) {
  // Content may have come or gone since the last pass: clip paths and ids are indexed again when next asked for.
  ForgetClipPaths();
  ForgetIds();
  // The indexes are dropped above even when the content is still unstyled, because ids can be
  // looked up before the first paint.
  if (!ChildrenBoxed) return false;
  return inherited::CalcChildStyles(Styles);
}

void TSVGElement::CalcChildBoxes(TFlow* Flow) {
  if (!ChildrenBoxed) return;
  for (Integer i = 0; i < Count(); ++i) {
    TElement* e = AsElement(GetNode(i));
    if (!e || e->IsTextNode() || !e->BaseStyle() || e->BaseStyle()->Display() == dsNone) continue;
    e->CalcBoxes(Flow);
  }
}

// ---- Painting -------------------------------------------------------------------------------------------------------

Boolean TSVGElement::IsInView(Single AX, Single AY) {
  // Without a surface there is nothing to compare with, and the drawing counts as visible.
  if (!Document || !Document->Surface) return true;
  const TRectF r{OuterRect.Left + AX, OuterRect.Top + AY, OuterRect.Right + AX, OuterRect.Bottom + AY};
  return Document->Surface->DocumentRectInView(r);
}

void TSVGElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* style = Style();
  if (!style || !Document) return;
  // 1. Only in the element's own layer.
  if (DI.ZIndex != style->ZIndex) return;
  // The adjusted copy serves the view test alone; inherited::Draw below gets the caller's values
  // unchanged.
  THtDrawInfo d = DI;
  AdjustDrawOffset(d);
  // 3. Out of view: nothing (the content stays unstyled until it first shows).
  const Boolean paged = Document->Paged || (Document->Surface && Document->Surface->Paged());
  // A nested drawing skips the test because its rectangle is in its parent's user space, not on
  // the page. Paged output skips it as well.
  if (!paged && !Nested && !IsInView(d.CX, d.CY)) return;
  // 4. The first paint styles and boxes the content.
  if (!ChildrenBoxed) {
    // Set before the calls below, since CalcChildStyles and CalcChildBoxes return at once while it
    // is false. Styles come first because boxing reads each child's display, and foreignObject
    // layout comes last because it needs the boxes.
    ChildrenBoxed = true;
    if (Count() > 0) {
      CalcChildStyles(Document->Styles.get());
      if (!SelfFlow) CreateSelfFlow();
      CalcChildBoxes(SelfFlow ? SelfFlow.get() : Flow);
      LayOutForeignObjects();
    }
  }
  inherited::Draw(Flow, DI);
}

void TSVGElement::ViewBoxOffsets(Single& DX, Single& DY) {
  DX = DY = 0;
  if (!HasViewBox) return;
  const Double vbW = static_cast<Double>(ViewBox.Right) - ViewBox.Left;
  const Double vbH = static_cast<Double>(ViewBox.Bottom) - ViewBox.Top;
  // Only spare room is shared out: a box 300 wide with a viewBox of 100 at scale 1 gives DX = 100.
  // A scaled viewBox as large as the box or larger gives 0.
  if (InnerWidth > vbW * VXRatio) DX = FiniteLength((InnerWidth - vbW * VXRatio) / 2);
  if (InnerHeight > vbH * VYRatio) DY = FiniteLength((InnerHeight - vbH * VYRatio) / 2);
}

void TSVGElement::AddContentOffset(Single& X, Single& Y) {
  inherited::AddContentOffset(X, Y);
  // Whatever the element layer added is discarded, because content coordinates are in user space
  // and start from 0.
  X = 0;
  Y = 0;
}

void TSVGElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  THtCanvas* canvas = Document ? Document->Surface.get() : nullptr;
  if (!canvas) return;
  TElementStyle* style = Style();
  // 1. A nested svg element places itself at its x and y in its parent's user space.
  if (Nested && style) {
    Boolean moved = false;
    if (style->PropertySet[static_cast<size_t>(cspLeft)]) {
      const Single w = OuterRect.Right - OuterRect.Left;
      // The position is assigned, not added, so repeated paints do not let the box drift; the
      // width is carried over unchanged.
      OuterRect.Left = LengthPx(style->Left(), Container ? Container->InnerWidth : 0);
      OuterRect.Right = OuterRect.Left + w;
      moved = true;
    }
    if (style->PropertySet[static_cast<size_t>(cspTop)]) {
      const Single h = OuterRect.Bottom - OuterRect.Top;
      OuterRect.Top = LengthPx(style->Top(), Container ? Container->InnerHeight : 0);
      OuterRect.Bottom = OuterRect.Top + h;
      moved = true;
    }
    // InnerRect is read below and has to reflect the moved box.
    if (moved) CalcRects();
  }
  // A new paint of the whole drawing spends its reuse afresh.
  if (ReuseRoot() == this && Reuse.Active.empty()) {
    // Active is not empty when this drawing is painted again from within one of its use elements.
    // Resetting the count then would lift the limit on elements for one paint.
    Reuse.Elements = 0;
    Reuse.ClipTarget = nullptr;
  }
  // 2-5. User space to the page: the viewBox moved to the origin, scaled, centred in the box and placed at the
  // content box.
  Single dx = 0, dy = 0;
  ViewBoxOffsets(dx, dy);
  const TRectF inner = InnerRect();
  THtMatrixData m;
  // The order matters. With a viewBox starting at 10, 20, a scale of 2, no centring and the
  // content box at 5, 5, the user point 30, 20 goes to 20, 0, then 40, 0, then 45, 5.
  if (HasViewBox) m.Translate(-ViewBox.Left, -ViewBox.Top);
  if (VXRatio != 1 || VYRatio != 1) m.Scale(static_cast<Single>(VXRatio), static_cast<Single>(VYRatio));
  m.Translate(DI.CX + inner.Left + dx, DI.CY + inner.Top + dy);
  // Content never paints outside the svg element's box: markup from a message may draw anywhere in its user space.
  TSVGCanvasState state(canvas, true);
  // The clip is set before the matrix, while the canvas still takes the caller's coordinates;
  // afterwards the same numbers would be read as user space.
  canvas->IntersectClip(TRectF{DI.CX + inner.Left, DI.CY + inner.Top, DI.CX + inner.Right, DI.CY + inner.Bottom});
  // 6. The mapping on the canvas. The joint matrix stays the element's own: it places the svg box itself (bounding
  // rectangles, hit tests of the box); points reach user space through InverseTransformPoint.
  if (m.Flags != mfIdentity) canvas->MatrixTransform(m, true);
  // 7. The content draws in user space.
  THtDrawInfo children = DI;
  // The matrix already holds the offsets, so passing them on would shift the content twice. The
  // content is also painted as layer 0, whatever layer the svg element itself is in.
  children.CX = children.CY = children.ACX = children.ACY = 0;
  children.ZIndex = 0;
  // 9. The content.
  if (Count() > 0) {
    // A drawing that was empty at its first paint got no flow there, and children may have been
    // added since.
    if (!SelfFlow) CreateSelfFlow();
    for (Integer i = 0; i < Count(); ++i) {
      TElement* child = AsElement(GetNode(i));
      if (!child || child->IsTextNode() || !child->BaseStyle() || child->BaseStyle()->Display() == dsNone)
        continue;
      child->Draw(SelfFlow.get(), children);
    }
  }
  (void)Flow;
}

void TSVGElement::BeforePaint() {
  // The inherited work is done only while the document has a selection that has started.
  if (Document && Document->EnableSelection && Document->Selection && Document->Selection->StartElement())
    inherited::BeforePaint();
}

// ---- Points ---------------------------------------------------------------------------------------------------------

TPointF TSVGElement::ContentToUser(TPointF P) {
  // Undoes the steps of DrawInnerElements in reverse order. With the numbers used there, 45, 5
  // becomes 40, 0, then 20, 0, then 30, 20.
  const TRectF inner = InnerRect();
  P.X -= inner.Left;
  P.Y -= inner.Top;
  Single dx = 0, dy = 0;
  ViewBoxOffsets(dx, dy);
  P.X -= dx;
  P.Y -= dy;
  if (!FInverseMatrix)
    FInverseMatrix = std::make_unique<THtCustomMatrix>();
  else
    FInverseMatrix->Reset();
  // A scale of 0, as a box without width has, cannot be inverted; the point is then left unscaled.
  if ((VXRatio != 1 || VYRatio != 1) && VXRatio != 0 && VYRatio != 0)
    FInverseMatrix->Scale(static_cast<Single>(1 / VXRatio), static_cast<Single>(1 / VYRatio));
  P = FInverseMatrix->TransformPoint(P);
  if (HasViewBox) {
    P.X += ViewBox.Left;
    P.Y += ViewBox.Top;
  }
  return P;
}

void TSVGElement::InverseTransformPoint(TPointF& P) {
  P.X -= RealLeft();
  P.Y -= RealTop();
  P = ContentToUser(P);
}

Boolean TSVGElement::ContainsPoint(Single X, Single Y, Single ARealLeft, Single ARealTop, Boolean SelfOnly,
                                   Boolean Outside) {
  const Single x = X - ARealLeft, y = Y - ARealTop;
  // The right and bottom edges are outside, so boxes that touch do not both claim a point. Content
  // is clipped when painted, so nothing beyond the box needs asking.
  if (x < OuterRect.Left || y < OuterRect.Top || x >= OuterRect.Right || y >= OuterRect.Bottom) return false;
  return inherited::ContainsPoint(X, Y, ARealLeft, ARealTop, SelfOnly, Outside);
}

// ---- Pointer --------------------------------------------------------------------------------------------------------

Boolean TSVGElement::MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) {
  const Single x = X - DI.CX, y = Y - DI.CY;
  if (x < OuterRect.Left || y < OuterRect.Top || x >= OuterRect.Right || y >= OuterRect.Bottom) return false;
  Flags.Include(efHasOutOfFlowElements);
  return inherited::MouseMove(X, Y, State, Outside, DI);
}

void TSVGElement::MouseWheel(TShiftState, Integer, TPoint&) {}

void TSVGElement::ApplyUserSize() {
  // Sizes of 0 or less leave the attribute as it is. The attributes are written before the
  // inherited step runs.
  if (const Integer w = GetUserWidth(); w > 0) SetAttr(u"width", IntToStr(Int64{w}));
  if (const Integer h = GetUserHeight(); h > 0) SetAttr(u"height", IntToStr(Int64{h}));
  inherited::ApplyUserSize();
}

// ---- Clip paths -----------------------------------------------------------------------------------------------------

void TSVGElement::ForgetClipPaths() {
  // Only this element's entry is taken out of each clip path's list, since an enclosing drawing
  // may index the same clip path.
  for (const auto& [id, clip] : FClipPaths) std::erase(clip->IndexedBy, this);
  FClipPaths.clear();
  FClipPathsIndexed = false;
}

TSVGClipPathElement* TSVGElement::FindClipPath(const String& Id) {
  if (Id.empty()) return nullptr;
  if (!FClipPathsIndexed) {
    // Set before the walk, so that a missing id does not cause another walk at the next question.
    FClipPathsIndexed = true;
    // The content in document order (the first clip path of an id wins), walked with a stack.
    std::vector<THtNode*> stack;
    // Children are pushed last to first, so the first one is popped first and document order
    // holds.
    for (Integer i = Count() - 1; i >= 0; --i) stack.push_back(GetNode(i));
    while (!stack.empty()) {
      THtNode* n = stack.back();
      stack.pop_back();
      if (auto* clip = dynamic_cast<TSVGClipPathElement*>(n); clip && clip->Tag() == u"clippath")
        if (FClipPaths.try_emplace(clip->GetAttribute(u"id"), clip).second) clip->IndexedBy.push_back(this);
      // The walk goes through every node, nested drawings included, unlike the id index in
      // FindById.
      for (Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
    }
  }
  const auto it = FClipPaths.find(Id);
  return it == FClipPaths.end() ? nullptr : it->second;
}

void TSVGElement::LayOutForeignObjects() {
  // The HTML inside foreignObject elements of the content (not of nested drawings), walked with a stack.
  std::vector<THtNode*> stack;
  for (Integer i = Count() - 1; i >= 0; --i) stack.push_back(GetNode(i));
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (auto* fo = dynamic_cast<TSVGForeignObject*>(n)) {
      if (fo->BaseStyle() && fo->BaseStyle()->Display() != dsNone) fo->CalcLayout();
      continue;
    }
    // A nested svg element is no TSVGBaseElement, so the walk stops there and leaves its content
    // to its own layout.
    if (!Is<TSVGBaseElement>(n)) continue;
    for (Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
}

void TSVGElement::ForgetIds() {
  // The back pointers are cleared while the table still lists their owners. The epoch rises even
  // when the table was empty.
  for (const auto& [id, e] : FIds) e->IndexedIn = nullptr;
  FIds.clear();
  FIdsIndexed = false;
  ++IdEpoch;
}

Integer TSVGElement::IdEpochs() {
  Integer sum = 0;
  // Nesting is capped by the element layer, so this walk is short.
  for (TSVGElement* svg = this; svg; svg = svg->OuterSVG()) sum += svg->IdEpoch;
  return sum;
}

void TSVGElement::SetParent(THtNode* Value) {
  ForgetIds();
  inherited::SetParent(Value);
}

TSVGElement* TSVGElement::OuterSVG() {
  // An svg element whose parent is HTML, for instance inside a foreignObject, is not nested and
  // forms a drawing of its own.
  if (!Nested) return nullptr;
  for (THtNode* p = Parent(); p; p = p->Parent())
    if (auto* svg = dynamic_cast<TSVGElement*>(p)) return svg;
  return nullptr;
}

TSVGElement* TSVGElement::ReuseRoot() {
  TSVGElement* root = this;
  // Nesting is capped by the element layer, so this walk is short.
  while (TSVGElement* outer = root->OuterSVG()) root = outer;
  return root;
}

TSVGBaseElement* TSVGElement::FindById(const String& Id) {
  if (Id.empty()) return nullptr;
  // The innermost drawing is asked first, so an id used both inside and outside resolves to the
  // inner element.
  for (TSVGElement* svg = this; svg; svg = svg->OuterSVG()) {
    if (!svg->FIdsIndexed) {
      svg->FIdsIndexed = true;
      // The shapes and containers in document order (the first of an id wins), walked with a stack; a nested svg
      // element indexes its own content.
      std::vector<THtNode*> stack;
      for (Integer i = svg->Count() - 1; i >= 0; --i) stack.push_back(svg->GetNode(i));
      while (!stack.empty()) {
        // Text nodes and nested svg elements fail this cast and are dropped together with whatever
        // they contain.
        auto* e = dynamic_cast<TSVGBaseElement*>(stack.back());
        stack.pop_back();
        if (!e) continue;
        // An element has room for one IndexedIn pointer, so one that is already in an index is not
        // entered again.
        if (const String& id = e->GetAttribute(u"id"); !id.empty() && !e->IndexedIn)
          if (svg->FIds.try_emplace(id, e).second) e->IndexedIn = svg;
        for (Integer i = e->Count() - 1; i >= 0; --i) stack.push_back(e->GetNode(i));
      }
    }
    if (const auto it = svg->FIds.find(Id); it != svg->FIds.end()) return it->second;
  }
  return nullptr;
}

// ---- Statistics -----------------------------------------------------------------------------------------------------

void TSVGElement::GetStats(TSVGStats& Stats) {
  Stats = TSVGStats{};
  // Direct children that are neither shapes nor containers, such as text, add nothing.
  for (Integer i = 0; i < Count(); ++i)
    if (auto* e = dynamic_cast<TSVGBaseElement*>(GetNode(i))) e->GetStats(Stats);
}

}  // namespace ht
