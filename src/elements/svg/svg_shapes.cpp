/*
 * Turns the basic shapes, paths and groups into canvas calls, clip geometry and hit tests.
 * Attributes are stored in style properties or plain fields, and each shape reads its geometry
 * back from there in user space, so percentages follow the container. Painting does the fill first
 * and the stroke over it; AddToPath supplies the bare geometry for clipping. Hit tests map the
 * point through LocalPoint and then test it in the shape's own space. Paths are built on demand
 * and thrown away when their data changes, and groups pass the point and the opacity down to their
 * children.
 */
#include "elements/svg/svg_shapes.h"

#include <algorithm>
#include <cmath>

#include "base/text_routines.h"
#include "canvas/brush.h"
#include "canvas/canvas.h"
#include "canvas/path.h"
#include "canvas/pen.h"
#include "document/document.h"
#include "elements/svg/svg_root_element.h"
#include "layout/element_layout_helpers.h"

namespace ht {

HT_DEFINE_CLASS(TSVGRectElement)
HT_DEFINE_CLASS(TSVGEllipseElement)
HT_DEFINE_CLASS(TSVGCircleElement)
HT_DEFINE_CLASS(TSVGLineElement)
HT_DEFINE_CLASS(TSVGPathElement)
HT_DEFINE_CLASS(TSVGPolyLineElement)
HT_DEFINE_CLASS(TSVGGElement)
HT_DEFINE_CLASS(TSVGAElement)

namespace {

// Null without a document or a surface; the drawing methods check for that before they paint.
THtCanvas* CanvasOf(TElement* E) { return E->Document ? E->Document->Surface.get() : nullptr; }

// A length of the style in pixels, percentages of Reference; what is no finite number counts 0.
Single Px(TMeasure M, Single Reference) { return FiniteLength(LengthPx(M, Reference)); }

// Without a container percentages are taken of 0.
Single ContainerWidth(TElement* E) { return E->Container ? E->Container->InnerWidth : 0; }
Single ContainerHeight(TElement* E) { return E->Container ? E->Container->InnerHeight : 0; }

// A plain number attribute; a value with a unit ("5px") or no number reads 0.
Single PlainNumber(const String& Value) {
  const double v = FastStrToFloat(Value);
  return std::isfinite(v) ? FiniteLength(v) : 0;
}

// The left and top edges belong to the rectangle, the right and bottom ones do not. A rectangle
// whose edges have crossed holds no point, which the stroke tests rely on.
Boolean Holds(const TRectF& R, Single X, Single Y) { return X >= R.Left && Y >= R.Top && X < R.Right && Y < R.Bottom; }

// A negative D shrinks the rectangle and can make its edges cross: 0 to 4 shrunk by 3 runs from 3
// to 1.
TRectF Grown(const TRectF& R, Single D) { return TRectF{R.Left - D, R.Top - D, R.Right + D, R.Bottom + D}; }

// An element without a style counts as not displayed, so callers need no null check of their own
// for it.
Boolean DisplayNone(TElement* E) { return !E->BaseStyle() || E->BaseStyle()->Display() == dsNone; }

}  // namespace

// ---- Rectangle ------------------------------------------------------------------------------------------------------

void TSVGRectElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  // The corner radii stay plain fields here, while the ellipse stores attributes of the same names
  // as its width and height.
  if (Param == u"rx")
    rx = PlainNumber(Value);
  else if (Param == u"ry")
    ry = PlainNumber(Value);
}

TRectF TSVGRectElement::ShapeRect() {
  TSVGElementStyle* s = SVGStyle();
  if (!s) return TRectF{};
  const Single x = Px(s->X, ContainerWidth(this)), y = Px(s->Y, ContainerHeight(this));
  const Single w = Px(s->Width(), ContainerWidth(this)), h = Px(s->Height(), ContainerHeight(this));
  // A negative width or height puts the right or bottom edge before its opposite; painting and
  // AddToPath both reject such a rectangle.
  return TRectF{x, y, FiniteLength(double(x) + w), FiniteLength(double(y) + h)};
}

void TSVGRectElement::DrawInline(TFlow*, const THtDrawInfo&) {
  THtCanvas* canvas = CanvasOf(this);
  TSVGElementStyle* style = SVGStyle();
  if (!canvas || !style) return;
  // Taken afresh from the style at each paint, so the drag offset below is added once and does not
  // pile up.
  OuterRect = ShapeRect();
  if (Flags.Contains(efDragMoved)) {
    const Single scale = canvas->CurrentScale();
    if (scale != 0 && std::isfinite(scale)) {
      // The drag distance is divided by the canvas scale to get user units: 30 at a scale of 2
      // moves the rectangle by 15.
      const Single dx = Document->DragX / scale, dy = Document->DragY / scale;
      OuterRect = TRectF{OuterRect.Left + dx, OuterRect.Top + dy, OuterRect.Right + dx, OuterRect.Bottom + dy};
    }
  }
  // A rectangle without area draws nothing.
  if (OuterRect.Right <= OuterRect.Left || OuterRect.Bottom <= OuterRect.Top) return;
  TSVGCanvasState clip(canvas, false);
  clip.Active = ApplyClip();
  const Single opacity = style->CalculatedOpacity;
  THtBrush* brush = GetFillBrush(opacity, OuterRect);
  const Single x = OuterRect.Left, y = OuterRect.Top;
  const Single w = OuterRect.Right - OuterRect.Left, h = OuterRect.Bottom - OuterRect.Top;
  // One radius that is not zero is enough for the rounded calls; AddToPath decides the same way.
  const Boolean square = SVGZero(rx) && SVGZero(ry);
  if (brush) {
    if (square)
      canvas->FillRectangle(brush, x, y, w, h);
    else
      canvas->FillRoundRect(brush, OuterRect, rx, ry);
  }
  // The shared brush and pen are the canvas's: the pen is taken after the fill is drawn.
  const Boolean solidFill = brush && brush->Kind == hbSolid;
  // Remembered so that a stroke in exactly the fill's solid colour can be left out. The colour
  // compared includes its alpha, so a half transparent stroke over an opaque fill is still drawn.
  const Cardinal fillColor = solidFill ? brush->Color() : 0;
  if (THtPen* pen = GetStrokePen(opacity); pen && !(solidFill && fillColor == pen->Color())) {
    if (square)
      canvas->DrawRectangle(pen, x, y, w, h);
    else
      canvas->RoundRect(pen, OuterRect, rx, ry);
  }
}

void TSVGRectElement::AddToPath(THtPath* Path) {
  // Read from the style and not from OuterRect, which may be missing the geometry of an unpainted
  // shape or may carry a drag offset.
  const TRectF r = ShapeRect();
  const Single w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (w <= 0 || h <= 0) return;
  if (!SVGZero(rx) || !SVGZero(ry))
    Path->AddRoundRect(r.Left, r.Top, w, h, rx, ry);
  else
    Path->AddRectangle(r.Left, r.Top, w, h);
}

Boolean TSVGRectElement::ContainsPoint(Single X, Single Y, Single, Single, Boolean, Boolean Outside) {
  if (Outside || DisplayNone(this)) return false;
  const Single half = StrokeHalf();
  const TPointF p = LocalPoint(X, Y);
  // OuterRect is used here, so a dragged rectangle is hit where it was last painted.
  if (!Holds(Grown(OuterRect, half), p.X, p.Y)) return false;
  if (HasFill(1)) return true;
  // Only the stroke's band.
  return !Holds(Grown(OuterRect, -half), p.X, p.Y);
}

// ---- Ellipse and circle ---------------------------------------------------------------------------------------------

void TSVGEllipseElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  TSVGElementStyle* s = SVGStyle();
  // X and Y of the style hold the centre here, not a corner as they do for a rectangle.
  if (Param == u"cx") {
    if (s) s->X.Parse(Value);
  } else if (Param == u"cy") {
    if (s) s->Y.Parse(Value);
  } else if (Param == u"rx") {
    // The style's width and height hold the radii, not the diameters. Geometry reads them that
    // way, and CalcBoxes and AddToPath do the doubling.
    AddVirtualCSS2(u"width", SVGDeclarationValue(Value));
  } else if (Param == u"ry") {
    AddVirtualCSS2(u"height", SVGDeclarationValue(Value));
  }
}

void TSVGCircleElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  if (Param == u"r") {
    // The one radius of a circle is stored for both axes, so Geometry needs no case of its own for
    // circles.
    AddVirtualCSS2(u"width", SVGDeclarationValue(Value));
    AddVirtualCSS2(u"height", SVGDeclarationValue(Value));
  }
}

void TSVGEllipseElement::Geometry(Single& CX, Single& CY, Single& RX, Single& RY) {
  TSVGElementStyle* s = SVGStyle();
  // Cleared first, so that without a style the caller gets an ellipse without size, which is not
  // drawn.
  CX = CY = RX = RY = 0;
  if (!s) return;
  // Negative radii count as 0.
  RX = std::max(Px(s->Width(), ContainerWidth(this)), 0.0f);
  RY = std::max(Px(s->Height(), ContainerHeight(this)), 0.0f);
  CX = Px(s->X, ContainerWidth(this));
  CY = Px(s->Y, ContainerHeight(this));
}

void TSVGEllipseElement::CalcBoxes(TFlow*) {
  Single cx = 0, cy = 0;
  // Fills the fields rx and ry, which ContainsPoint depends on, so boxing has to come before a hit
  // test.
  Geometry(cx, cy, rx, ry);
  // The inner size is in whole pixels while OuterRect stays exact: a radius of 10.3 gives an inner
  // width of 21 and an outer one of 20.6.
  InnerWidth = static_cast<Single>(RoundPx(2.0 * rx));
  InnerHeight = static_cast<Single>(RoundPx(2.0 * ry));
  OuterRect = TRectF{cx - rx, cy - ry, cx + rx, cy + ry};
  CalcRects();
}

void TSVGEllipseElement::DrawInline(TFlow*, const THtDrawInfo&) {
  THtCanvas* canvas = CanvasOf(this);
  TSVGElementStyle* style = SVGStyle();
  if (!canvas || !style || !canvas->DocumentRectInView(OuterRect)) return;
  const Single x = OuterRect.Left, y = OuterRect.Top;
  const Single w = OuterRect.Right - OuterRect.Left, h = OuterRect.Bottom - OuterRect.Top;
  if (w <= 0 || h <= 0) return;
  if (THtBrush* brush = GetFillBrush(style->CalculatedOpacity, OuterRect)) canvas->FillEllipse(brush, x, y, w, h);
  if (THtPen* pen = GetStrokePen(style->CalculatedOpacity)) {
    if (style->StrokeDashArray.empty())
      canvas->DrawEllipse(pen, x, y, w, h);
    else
      canvas->DrawArc(pen, x, y, w, h, 0, 359);
  }
}

void TSVGEllipseElement::AddToPath(THtPath* Path) {
  // Clip path content is never boxed: the geometry comes from the style, not from the box step's fields.
  Single cx = 0, cy = 0, erx = 0, ery = 0;
  Geometry(cx, cy, erx, ery);
  if (erx <= 0 || ery <= 0) return;
  // The call takes the top left corner and the full size: centre 50, 50 with radii 20 and 10
  // becomes 30, 40, 40, 20.
  Path->AddEllipse(cx - erx, cy - ery, 2 * erx, 2 * ery);
}

Boolean TSVGEllipseElement::ContainsPoint(Single X, Single Y, Single, Single, Boolean, Boolean Outside) {
  if (Outside || DisplayNone(this)) return false;
  const Single s = StrokeHalf();
  const TPointF p = LocalPoint(X, Y);
  // 1. The bounding box grown by the stroke half.
  if (!Holds(Grown(OuterRect, s), p.X, p.Y)) return false;
  // 2. A flat ellipse: the box decides.
  if (rx <= 1e-5f || ry <= 1e-5f) return true;
  // The centre comes from the box, which lies evenly around it.
  const double cx = (OuterRect.Left + OuterRect.Right) / 2.0, cy = (OuterRect.Top + OuterRect.Bottom) / 2.0;
  const auto inside = [&](double RX, double RY) {
    // Each distance is divided by its radius, which turns the ellipse into a unit circle; 1 or
    // less is inside or on the edge.
    const double a = (p.X - cx) / RX, b = (p.Y - cy) / RY;
    return a * a + b * b <= 1;
  };
  const Boolean fill = HasFill(1), stroke = HasStroke();
  // 3. Filled: inside the ellipse grown by the stroke half.
  if (fill) return inside(rx + s, ry + s);
  // 4. Neither filled nor stroked: the box decides.
  if (!stroke) return true;
  // 5. The stroke band only.
  if (!inside(rx + s, ry + s)) return false;
  // A stroke that reaches the centre leaves no hole, so the whole shape is band. This also keeps
  // the divisors below above zero.
  if (rx <= s + 1e-5f || ry <= s + 1e-5f) return true;
  // Outside the inner ellipse means on the band. With radii of 20 and a half width of 2, a point
  // 19 from the centre gives 361 / 324 and hits; one 17 away gives 289 / 324 and misses.
  const double a = (p.X - cx) / (rx - s), b = (p.Y - cy) / (ry - s);
  return a * a + b * b > 1;
}

// ---- Line -----------------------------------------------------------------------------------------------------------

void TSVGLineElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  TSVGElementStyle* s = SVGStyle();
  if (Param == u"x1") {
    if (s) s->X.Parse(Value);
  } else if (Param == u"y1") {
    if (s) s->Y.Parse(Value);
  } else if (Param == u"x2") {
    // The second end is kept in right and bottom as a plain coordinate; Ends does not treat it as
    // a distance from the container's far edge.
    AddVirtualCSS2(u"right", SVGDeclarationValue(Value));
  } else if (Param == u"y2") {
    AddVirtualCSS2(u"bottom", SVGDeclarationValue(Value));
  }
}

void TSVGLineElement::Ends(Single& X1, Single& Y1, Single& X2, Single& Y2) {
  // Ends that cannot be read stay at 0, so callers may use the values without a check.
  X1 = Y1 = X2 = Y2 = 0;
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  X1 = Px(s->X, ContainerWidth(this));
  Y1 = Px(s->Y, ContainerHeight(this));
  X2 = Px(s->Right(), ContainerWidth(this));
  Y2 = Px(s->Bottom(), ContainerHeight(this));
}

void TSVGLineElement::UpdateBounds() {
  Single x1, y1, x2, y2;
  Ends(x1, y1, x2, y2);
  // The ends may come in any order: 30, 5 to 10, 25 gives the box 10, 5, 30, 25. The stroke width
  // is not included.
  OuterRect = TRectF{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void TSVGLineElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  // Calls the element layer directly, past the SVG base class, and then does visibility, layer and
  // transform itself.
  TElement::Draw(Flow, DI);
  Flags.Include(efDrawn);
  Flags.Include(efCompletelyDrawn);
  TSVGElementStyle* style = SVGStyle();
  THtCanvas* canvas = CanvasOf(this);
  if (!style || !canvas || style->Visibility == cvHidden || DI.ZIndex != style->ZIndex) return;
  const Boolean transformed = style->HasTransform();
  // When the transform cannot be applied nothing is drawn and nothing is restored. After it
  // succeeds, the code must reach RestoreTransform below, so no return may be put in between.
  if (transformed && !ApplyTransform(DI.CX, DI.CY)) return;
  if (THtPen* pen = GetStrokePen(style->CalculatedOpacity)) {
    Single x1, y1, x2, y2;
    Ends(x1, y1, x2, y2);
    canvas->DrawLine(pen, x1, y1, x2, y2);
  }
  if (transformed) RestoreTransform();
}

Boolean TSVGLineElement::ContainsPoint(Single X, Single Y, Single, Single, Boolean, Boolean Outside) {
  if (Outside || DisplayNone(this)) return false;
  TSVGElementStyle* style = SVGStyle();
  // At least 4 goes into the test, so a hairline or a line without a stroke can still be pointed
  // at.
  const Single t = std::max(HasStroke() && style ? style->FStrokeWidth : 0.0f, 4.0f);
  Single x1, y1, x2, y2;
  Ends(x1, y1, x2, y2);
  const TPointF p = LocalPoint(X, Y);
  return SegmentHitTest(x1, y1, x2, y2, p.X, p.Y, t);
}

// ---- Path -----------------------------------------------------------------------------------------------------------

TSVGPathElement::TSVGPathElement() = default;

TSVGPathElement::~TSVGPathElement() = default;

String TSVGPathElement::PathData() { return GetAttribute(u"d"); }

void TSVGPathElement::StyleUpdated(Boolean StrokeChanged) {
  // Every style pass may change the fill, the stroke or the matrix the cached answer was given under.
  LastHitValid = false;
  // The bounds follow the stroke width.
  if (StrokeChanged && BasePath) BuildPath();
}

void TSVGPathElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  if (Param == u"d") {
    // Built again at the next paint or hit test.
    BasePath.reset();
    LastHitValid = false;
  }
}

void TSVGPathElement::ParsePath(const String& Data) {
  // Everything from the last build is cleared first, so leaving early for want of a canvas class
  // does not keep stale geometry.
  BasePath.reset();
  LastHitValid = false;
  FFlat.reset();
  IsRect = false;
  HasArea = false;
  THtCanvasClass cls = Document ? Document->CanvasClass() : nullptr;
  if (!cls) return;
  TSVGElementStyle* style = SVGStyle();
  // The fill rule is needed before parsing because the path gets it at creation; without a style
  // the non-zero rule applies.
  const THtFillRule rule = style ? style->FillRule : frNonZero;
  std::unique_ptr<THtPath> path = cls->PathClass()->Create(false);
  path->SetFillModeWinding(rule != frEvenOdd);
  // Data from a message may break off anywhere: the path holds what came before the error, as SVG draws it.
  try {
    path->Parse(Data);
  } catch (const Exception&) {
  }
  TRectF bounds{};
  path->GetBounds(bounds, nullptr);
  // An edge that is no finite number becomes 0, so the view test and the hit test get usable
  // rectangles.
  for (Single* v : {&bounds.Left, &bounds.Top, &bounds.Right, &bounds.Bottom})
    if (!std::isfinite(*v)) *v = 0;
  PathBounds = bounds;
  // A negative stroke width counts as 1. Bounds from 0 to 10 with a width of 4 give an OuterRect
  // from -2 to 12.
  const Single width = style ? (style->FStrokeWidth < 0 ? 1.0f : style->FStrokeWidth) : 1.0f;
  OuterRect = Grown(bounds, width / 2);
  // Lets CalcStyle see that the rule has changed since, and lets the hit test use the rule this
  // path was built with.
  BuiltFillRule = rule;
  // A canvas path without a portable form leaves FFlat null and HasArea false: it gets no fill and
  // is not hit.
  if (const THtCustomPath* portable = path->CustomPath()) {
    FFlat = std::make_unique<TSVGFlatPath>();
    FlattenSVGPath(*portable, *FFlat);
    // A single straight line encloses nothing and gets no fill; the small threshold absorbs
    // rounding.
    HasArea = FlatPathArea(*FFlat) > 1e-6;
  }
  // Handed over last, so a non-null BasePath means that bounds, outline and flags belong to it.
  BasePath = std::move(path);
}

void TSVGPathElement::BuildPath() {
  ParsePath(PathData());
  // Must follow ParsePath, which resets it. Painting then uses the rectangle calls with
  // PathBounds.
  IsRect = BasePath && BasePath->CustomPath() && BasePath->CustomPath()->IsRect();
}

void TSVGPathElement::EnsurePath() {
  // If building yields no path, the next call tries again, so a path asked for before the canvas
  // class is known appears later.
  if (!BasePath) BuildPath();
}

void TSVGPathElement::ParseAttributes(THtmlParser* HP) {
  inherited::ParseAttributes(HP);
  // Other values leave the style's rule as it is.
  if (GetAttribute(u"fill-rule") == u"evenodd")
    if (TSVGElementStyle* s = SVGStyle()) s->FillRule = frEvenOdd;
}

Boolean TSVGPathElement::CalcStyle(TCSSStyleSheet* Styles) {
  const Boolean result = inherited::CalcStyle(Styles);
  // A path not built yet picks up the rule when it is built, so only an existing one is rebuilt.
  if (TSVGElementStyle* s = SVGStyle(); s && BasePath && s->FillRule != BuiltFillRule) BuildPath();
  return result;
}

void TSVGPathElement::DrawInline(TFlow*, const THtDrawInfo&) {
  THtCanvas* canvas = CanvasOf(this);
  TSVGElementStyle* style = SVGStyle();
  if (!canvas || !style) return;
  // 1. The path, when it shows.
  EnsurePath();
  if (!BasePath || !canvas->DocumentRectInView(OuterRect)) return;
  // 2. The clip path.
  TSVGCanvasState clip(canvas, false);
  clip.Active = ApplyClip();
  // 3. crispEdges draws without anti-aliasing.
  const Boolean crisp = style->ShapeRendering == srCrispEdges;
  canvas->SetSmoothingMode(!crisp);
  // 4-5. The fill.
  const Single opacity = style->CalculatedOpacity;
  // GetFillBrush is not asked for at all when the path encloses no area.
  THtBrush* brush = HasArea ? GetFillBrush(opacity, OuterRect) : nullptr;
  if (style->FillRule == frEvenOdd) BasePath->SetFillModeWinding(false);
  // The geometry itself, not OuterRect: that one is grown by half the stroke and would make the
  // rectangle too large.
  const TRectF& b = PathBounds;
  if (brush) {
    if (IsRect)
      canvas->FillRectangle(brush, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
    else
      canvas->FillPath(brush, BasePath.get());
  }
  const Boolean solidFill = brush && brush->Kind == hbSolid;
  const Cardinal fillColor = solidFill ? brush->Color() : 0;
  // 6. The stroke, unless it only repeats a solid fill of its colour.
  if (THtPen* pen = GetStrokePen(opacity); pen && (pen->Color() >> 24) != 0 && !(solidFill && fillColor == pen->Color())) {
    if (IsRect)
      canvas->DrawRectangle(pen, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
    else
      canvas->DrawPath(pen, BasePath.get());
  }
  // 7. Anti-aliasing back on.
  if (crisp) canvas->SetSmoothingMode(true);
}

void TSVGPathElement::AddToPath(THtPath* Path) {
  // Clip content may not have been painted, so the path is built here if needed; without one
  // nothing is added.
  EnsurePath();
  if (BasePath) Path->AddPath(*BasePath);
}

Boolean TSVGPathElement::ContainsPoint(Single X, Single Y, Single, Single, Boolean, Boolean Outside) {
  // 1. The same whole-pixel point as last time answers from the cache.
  if (LastHitValid && std::nearbyint(X) == std::nearbyint(LastHitX) && std::nearbyint(Y) == std::nearbyint(LastHitY))
    return LastHitResult;
  // 2. Outside, or not displayed.
  if (Outside || DisplayNone(this)) return false;
  // 3. The point in the path's own space.
  LastHitX = X;
  LastHitY = Y;
  // LocalPoint takes the point as it was given, while the cache key above stays in the caller's
  // coordinates.
  const TPointF p = LocalPoint(X, Y);
  // Building clears LastHitValid, so the flag may be set only after the answer is known, at the
  // end.
  EnsurePath();
  Boolean result = false;
  // 4. The fill, or without one the outline.
  if (BasePath && FFlat && Holds(OuterRect, p.X, p.Y)) {
    TSVGElementStyle* style = SVGStyle();
    if (HasFill(1)) {
      // The rule comes from the build, so the answer agrees with the path being painted.
      result = FlatPathContains(*FFlat, p.X, p.Y, BuiltFillRule != frEvenOdd);
    } else {
      // A thin or missing stroke is tested as 2 wide, which accepts points up to 1 away from the
      // outline.
      const Single w = std::max(HasStroke() && style ? style->FStrokeWidth : 0.0f, 2.0f);
      result = FlatPathOutlineNear(*FFlat, p.X, p.Y, w);
    }
  }
  // 5. Kept for the next question.
  LastHitResult = result;
  LastHitValid = true;
  return result;
}

void TSVGPathElement::GetStats(TSVGStats& Stats) {
  ++Stats.Primitives;
  if (Tag() == u"path")
    ++Stats.Paths;
  else if (Tag() == u"polygon" || Tag() == u"polyline")
    ++Stats.Polygons;
  std::unique_ptr<THtCustomPath> temporary;
  // A built path is counted from its records. Otherwise the data is parsed into a temporary one,
  // so statistics need no canvas class and leave the element unchanged.
  const THtCustomPath* portable = BasePath ? BasePath->CustomPath() : nullptr;
  if (!portable) {
    temporary = std::make_unique<THtCustomPath>();
    const String data = PathData();
    if (!data.empty()) try {
        // Broken data counts with the records read before the error.
        temporary->Parse(data);
      } catch (const Exception&) {
      }
    portable = temporary.get();
  }
  // A record without points still counts as one, so records with 1, 3 and 0 points add 5. The sum
  // is formed in 64 bits and held at the largest Integer.
  for (const THtPathRec& r : portable->Records())
    Stats.Points = static_cast<Integer>(std::min<Int64>(Int64{Stats.Points} + std::max<Int64>(1, static_cast<Int64>(r.Points.size())), 0x7FFFFFFF));
}

// ---- Polyline and polygon -------------------------------------------------------------------------------------------

String TSVGPolyLineElement::PathData() {
  const String points = GetAttribute(u"points");
  if (IsBlank(points)) return String();
  // Pairs after the first one following M are read as lines, so the points need no rewriting: 0,0
  // 10,0 10,10 becomes M0,0 10,0 10,10z for a polygon, and the z closes it.
  return Tag() == u"polygon" ? u"M" + points + u"z" : u"M" + points;
}

void TSVGPolyLineElement::BuildPath() {
  const String data = PathData();
  if (data.empty()) {
    // Blank points leave no path, and with none DrawInline and ContainsPoint find nothing to work
    // on.
    BasePath.reset();
    IsRect = false;
    return;
  }
  ParsePath(data);
  // The rectangle shortcut is not used here, so even four points forming an upright rectangle go
  // through FillPath and DrawPath.
  IsRect = false;
}

void TSVGPolyLineElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  if (Param == u"points") {
    // Built again at the next paint or hit test (the document's canvas class makes it).
    BasePath.reset();
    LastHitValid = false;
  }
}

// ---- Group ----------------------------------------------------------------------------------------------------------

void TSVGGElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  TSVGElementStyle* style = SVGStyle();
  if (!style || !Document) return;
  THtDrawInfo d = DI;
  AdjustDrawOffset(d);
  // Set before the visibility test, so a hidden group counts as drawn too.
  Flags.Include(efDrawn);
  if (style->Visibility == cvHidden) return;
  const Boolean transformed = style->HasTransform();
  // From here to RestoreTransform there must be no return, or the group's transform would stay in
  // force for what is drawn next.
  if (transformed && !ApplyTransform(d.CX, d.CY)) return;
  // Opacity multiplies down the drawing (held to 0..1).
  TElement* parent = Parent();
  // The parent's value already contains its own ancestors', because parents are drawn first. A
  // group at 0.5 inside one at 0.5 gets 0.25.
  const Single base = parent && parent->BaseStyle() ? parent->BaseStyle()->CalculatedOpacity : 1.0f;
  style->CalculatedOpacity = std::clamp(style->Opacity(), 0.0f, 1.0f) * std::clamp(base, 0.0f, 1.0f);
  // The children read the opacity just stored, so it has to be in place before this call.
  DrawInline(Flow, d);
  if (transformed) RestoreTransform();
}

void TSVGGElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  // Repeats the visibility test of Draw for calls that arrive here by another way.
  if (TElementStyle* s = Style(); s && s->Visibility == cvHidden) return;
  inherited::DrawInnerElements(Flow, DI);
}

Boolean TSVGGElement::ContainsPoint(Single X, Single Y, Single, Single, Boolean, Boolean Outside) {
  if (Outside || Count() == 0) return false;
  // Each element maps the point through its own transform: the group's first, then each child's in its test.
  const TPointF p = LocalPoint(X, Y);
  // Later children are painted over earlier ones, so the walk starts with the topmost and stops at
  // the first hit. The group has no area of its own: a gap between its children is a miss.
  for (Integer i = Count() - 1; i >= 0; --i) {
    TElement* child = AsElement(GetNode(i));
    if (!child || child->IsTextNode()) continue;
    if (child->HitTest(p.X, p.Y, false, false)) return true;
  }
  return false;
}

}  // namespace ht
