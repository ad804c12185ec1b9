// Borders: the four sides of a box, each with its own colour, width and line style, straight corners joined by
// mitred trapezoids and rounded corners by clipping each side to its share of the box; the rules between CSS columns
// and the page-break markers shown on screen.
#include <algorithm>
#include <cmath>
#include <memory>

#include "canvas/brush.h"
#include "canvas/canvas.h"
#include "canvas/path.h"
#include "canvas/pen.h"
#include "css/css_computed_style.h"
#include "css/css_style_lookup.h"
#include "document/document.h"
#include "layout/decorations.h"
#include "layout/element.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "platform/rtl/numbers.h"

namespace ht {

// Every style other than dotted and dashed, lsNone included, ends up solid, so this never
// suppresses a line. Whether a line is painted at all has to be settled before the call, as
// DrawColumnRules does.
void SetLineStylePen(THtPen* Pen, TLineStyle Style) {
  switch (Style) {
    case lsDotted:
      Pen->SetStyle(hpsDot);
      break;
    case lsDashed:
      Pen->SetStyle(hpsDash);
      break;
    default:
      Pen->SetStyle(hpsSolid);
      break;
  }
}

// Tells whether the box is painted as fragments, one per line, instead of as one rectangle. The
// null test on the style must stay ahead of the display test, which reads through it.
bool PaintsByLine(TElement* E) {
  if (!E->LineBlocks || E->LineBlocks->Count() == 0) return false;
  return E->IsTextNode() || !E->Style() || !IsWholeBoxDisplay(E->Style()->Display());
}

namespace {

// Switches smoothing on when it goes out of scope, also when a canvas call raises.
class TSmoothingOnExit {
 public:
  explicit TSmoothingOnExit(THtCanvas* G) : FG(G) {}
  // Sets smoothing on instead of restoring the mode found at construction, so whatever is painted
  // after the scope starts from a known mode.
  ~TSmoothingOnExit() { FG->SetSmoothingMode(true); }
  TSmoothingOnExit(const TSmoothingOnExit&) = delete;
  TSmoothingOnExit& operator=(const TSmoothingOnExit&) = delete;

 private:
  THtCanvas* FG;
};

// Restores the surface state when it goes out of scope.
class TStateGuard {
 public:
  explicit TStateGuard(THtCanvas* G) : FG(G) { FG->SaveState(); }
  ~TStateGuard() { FG->RestoreState(); }
  TStateGuard(const TStateGuard&) = delete;
  TStateGuard& operator=(const TStateGuard&) = delete;

 private:
  THtCanvas* FG;
};

// The context one DrawBorder call shares between its side painters.
class TBorderPainter {
 public:
  // Reads the style at once, so E must have one; DrawBorder returns early for elements without.
  TBorderPainter(TElement* E, THtCanvas* G) : FE(E), FS(E->Style()), FG(G) {}

  Single L = 0, T = 0, R = 0, B = 0;
  // Whole-pixel widths, top, right, bottom, left. They decide which sides are painted and how the
  // mitres slant, and a caller may zero one to drop that side; the pen takes its width from the
  // element instead.
  Integer BT = 0, BR = 0, BB = 0, BL = 0;
  // Borrowed from the canvas and shared by all four sides. It must be set before
  // PrepareBorderSide, which recolours and resizes it for each side.
  THtPen* Pen = nullptr;
  // One path reused from side to side. It stays null when DrawBorder strokes alike sides in one
  // go.
  std::unique_ptr<THtPath> Path;
  // The radius common to all corners. -1 means none was declared, which PrepareBorderSide turns
  // into 0.
  Single RadiusX = -1, RadiusY = -1;
  // Radii of the current side's start and end corners, going clockwise round the box: for the top
  // side the start is top left, for the left side it is bottom left.
  Single sRX = 0, sRY = 0, eRX = 0, eRY = 0;

  void SetBox(const TRectF& Box) {
    L = Box.Left;
    T = Box.Top;
    R = Box.Right;
    B = Box.Bottom;
  }
  void TakeNodeWidths() {
    BT = BorderPixels(PaintedWidth(FE->BorderTop));
    BR = BorderPixels(PaintedWidth(FE->BorderRight));
    BB = BorderPixels(PaintedWidth(FE->BorderBottom));
    BL = BorderPixels(PaintedWidth(FE->BorderLeft));
  }
  void NewPath() {
    Path = FG->ClassType()->PathClass()->Create(false);
    Path->SetFillModeWinding(true);
  }

  Boolean PrepareBorderSide(Integer Side);
  void DrawTopBorder();
  void DrawRightBorder();
  void DrawBottomBorder();
  void DrawLeftBorder();
  // Paints every side with a width, top, right, bottom, left.
  void DrawSides();

 private:
  TElement* FE;
  TElementStyle* FS;
  THtCanvas* FG;

  Single W() const { return R - L; }
  Single H() const { return B - T; }
  // Fills Path, closed by the caller's points, with the side colour (already scaled on the pen).
  void FillTrapezoid() {
    Path->EndPath();
    // The mitred ends slant, and the plain-line branch of an earlier side may have left smoothing
    // off.
    FG->SetSmoothingMode(true);
    FG->FillPath(FG->GetBrush(Pen->Color()), Path.get());
  }
  // Clips to Poly (made for clipping) and strokes the side's rounded part; Straight is the RoundRect rectangle of
  // corners alike.
  template <class Stroke>
  void StrokeClipped(THtPath* Poly, Stroke&& DifferentCorners, const TRectF& SameCorners) {
    // The clip must not outlive this side, or the next one would be confined to this side's share.
    TStateGuard state(FG);
    FG->IntersectClip(Poly);
    // RoundRect strokes the whole outline and the clip keeps only this side's part of it; corners
    // that differ need a path of their own.
    if (sRX != eRX)
      DifferentCorners();
    else
      FG->RoundRect(Pen, SameCorners, sRX, sRY);
  }
  std::unique_ptr<THtPath> NewClip() { return FG->ClassType()->PathClass()->Create(true); }
  Boolean Straight() const { return sRX == 0 && sRY == 0 && eRX == 0 && eRY == 0; }
  // A corner too large for the box shrinks, its shape kept, until two such corners meet across or down it.
  void FitCorner(Single& X, Single& Y) const {
    // One factor serves both radii, which keeps the corner's shape. A 30 by 30 corner in a box 100
    // wide and 40 high passes across (60 of 100) but not down (60 of 40), so both are scaled by
    // 40/60 to 20.
    Single f = 1;
    if (2 * X > W()) f = std::min(f, std::max(W(), 0.0f) / (2 * X));
    if (2 * Y > H()) f = std::min(f, std::max(H(), 0.0f) / (2 * Y));
    X *= f;
    Y *= f;
  }
};

// Sets pen, path and corner radii for one side (0 top, 1 right, 2 bottom, otherwise left) and must
// run right before that side is drawn. False means the colour is absent or fully transparent, and
// the side is to be skipped with the pen untouched.
Boolean TBorderPainter::PrepareBorderSide(Integer Side) {
  // Each row holds a side's start and end corner, clockwise, so the end of one row is the start of
  // the next.
  static constexpr TCSSProperty corners[4][2] = {
      {cspBorderTopLeftradius, cspBorderTopRightRadius},
      {cspBorderTopRightRadius, cspBorderBottomRightRadius},
      {cspBorderBottomRightRadius, cspBorderBottomLeftRadius},
      {cspBorderBottomLeftRadius, cspBorderTopLeftradius},
  };
  Cardinal c = 0;
  TLineStyle style = lsNone;
  switch (Side) {
    case 0:
      c = FS->BorderTopColor();
      style = FS->BorderTopStyle();
      break;
    case 1:
      c = FS->BorderRightColor();
      style = FS->BorderRightStyle();
      break;
    case 2:
      c = FS->BorderBottomColor();
      style = FS->BorderBottomStyle();
      break;
    default:
      c = FS->BorderLeftColor();
      style = FS->BorderLeftStyle();
      break;
  }
  if (c == CSSNoneColor || (c >> 24) == 0) return false;
  if (Path) Path->Clear();
  Pen->SetColor(ScaleColorAlpha(c, FS->CalculatedOpacity));
  Pen->SetLineCap(lcSquare);
  const Single widths[4] = {FE->BorderTop, FE->BorderRight, FE->BorderBottom, FE->BorderLeft};
  Pen->SetWidth(PaintedWidth(widths[Side]));
  SetLineStylePen(Pen, style);
  const Integer whole[4] = {BT, BR, BB, BL};
  // Square caps carry the line half its width past its ends, into the corners shared with the
  // neighbours. When both neighbours are missing (for the top, right and left) the line has to
  // stop at the box edge.
  if (whole[(Side + 1) % 4] == 0 && whole[(Side + 3) % 4] == 0) Pen->SetLineCap(lcFlat);

  // The common radius is the starting value for both corners; the declared corners below replace
  // it.
  sRX = eRX = RadiusX;
  sRY = eRY = RadiusY;
  const TCSSproperties& set = FS->PropertySet;
  if (style_lookup::DeclaresIn(set, cspBorderRadius) || style_lookup::DeclaresIn(set, cspBorderTopLeftradius) ||
      style_lookup::DeclaresIn(set, cspBorderTopRightRadius) || style_lookup::DeclaresIn(set, cspBorderBottomRightRadius) ||
      style_lookup::DeclaresIn(set, cspBorderBottomLeftRadius)) {
    auto corner = [this](TCSSProperty P, Single& X, Single& Y) {
      TMeasure mx, my;
      switch (P) {
        case cspBorderTopLeftradius:
          FS->BorderTopLeftRadius(mx, my);
          break;
        case cspBorderTopRightRadius:
          FS->BorderTopRightRadius(mx, my);
          break;
        case cspBorderBottomRightRadius:
          FS->BorderBottomRightRadius(mx, my);
          break;
        default:
          FS->BorderBottomLeftRadius(mx, my);
          break;
      }
      // A percentage is of the border box: its width across, its height down.
      Single across = W(), down = H();
      // Parent points at locals of this lambda, so the conversion to pixels has to happen before
      // it returns. In a box 200 by 100, 50% gives 100 across and 50 down.
      mx.Parent = &across;
      my.Parent = &down;
      X = mx.ToPixels();
      Y = my.ToPixels();
    };
    corner(corners[Side][0], sRX, sRY);
    corner(corners[Side][1], eRX, eRY);
  }
  // The horizontal radii are cleared of negatives first, because a missing vertical radius copies
  // the horizontal one. An undeclared pair of -1 and -1 thus becomes 0 and 0, which Straight tests
  // for exactly.
  sRX = std::max(sRX, 0.0f);
  eRX = std::max(eRX, 0.0f);
  if (sRY < 0) sRY = sRX;
  if (eRY < 0) eRY = eRX;
  FitCorner(sRX, sRY);
  FitCorner(eRX, eRY);
  return true;
}

// Square corners give a filled trapezoid or, for a thin or lone side, a plain line. Rounded
// corners are stroked through a clip that leaves the top side its share. BT is above zero here, as
// DrawSides checks, so the divisions by it hold.
void TBorderPainter::DrawTopBorder() {
  const Single m = BT / 2.0f;
  if (Straight()) {
    if (BT >= 2 && (BR != 0 || BL != 0)) {
      // The outer edge spans the full box and the inner edge is shortened by the neighbours. With
      // a box from 0 to 100, BT 4 and side widths of 2, the inner edge runs from 98 back to 2 at 4
      // below the top.
      Path->AddLine(L, T - 0.5f, R, T - 0.5f);
      Path->LineTo(R - BR, T + BT);
      Path->LineTo(L + BL, T + BT);
      Path->LineTo(L, T);
      FillTrapezoid();
    } else {
      FG->SetSmoothingMode(false);
      FG->DrawLine(Pen, L + BL / 2.0f, T + BT / 2.0f, R - BR / 2.0f, T + BT / 2.0f);
    }
    return;
  }
  const Single w = Pen->Width(), wd = W(), ht = H();
  auto clip = NewClip();
  clip->MoveTo(L, T);
  clip->LineTo(R + w / 2, T);
  if (BR != 0) {
    // The clip edge follows the mitre, e across for each unit down, until it reaches half the
    // height or half the width. In a box 200 by 100, BR 2 and BT 4 give e = 0.5 and a point 25 in
    // and 50 down; e = 3 would pass the middle, so it stops 100 in and 33.3 down.
    const Single e = static_cast<Single>(BR) / BT;
    if (wd > ht * e)
      clip->LineTo(R - ht * e / 2 + w / 2, T + ht / 2);
    else
      clip->LineTo(R - wd / 2 + w / 2, T + wd / (2 * e));
  } else {
    // Without a right border there is no mitre, and the top side keeps the corner down to
    // mid-height.
    clip->LineTo(R + w / 2, T + ht / 2);
  }
  if (BL != 0) {
    const Single e = static_cast<Single>(BL) / BT;
    if (wd > ht * e)
      clip->LineTo(L + ht * e / 2, T + ht / 2);
    else
      clip->LineTo(L + wd / 2, T + wd / (2 * e));
  } else {
    clip->LineTo(L, T + ht / 2);
  }
  clip->LineTo(L, T);
  StrokeClipped(
      clip.get(),
      [&] {
        // The path runs left to right: the start corner from the left edge up to the top, the
        // straight part, then the end corner.
        if (sRX > 0)
          Path->AddArc(L + m, T + m, 2 * sRX - m, 2 * sRY - m, 180, 90, 1);
        else
          Path->MoveTo(L, T + m);
        Path->LineTo(R - 2 * eRX - m, T + m);
        if (eRX > 0) Path->AddArc(R - 2 * eRX - m, T + m, 2 * eRX, 2 * eRY, 270, 90, 1);
        FG->DrawPath(Pen, Path.get());
      },
      TRectF{L - BL + m, T, R + BR - m, B - BB + BT});
}

// Works as the top side does, turned a quarter: the path runs from top to bottom, and BR is above
// zero for the divisions below.
void TBorderPainter::DrawRightBorder() {
  const Single m = BR / 2.0f;
  if (Straight()) {
    if (BR >= 2 && (BT != 0 || BB != 0)) {
      Path->AddLine(R, T, R, B);
      Path->LineTo(R - BR, B - BB);
      Path->LineTo(R - BR, T + BT);
      Path->LineTo(R, T);
      FillTrapezoid();
    } else {
      FG->SetSmoothingMode(false);
      FG->DrawLine(Pen, R - BR / 2.0f, T + BT / 2.0f, R - BR / 2.0f, B - BB / 2.0f);
    }
    return;
  }
  // How far the clip reaches inward, at most to the middle of the box. BR 4, sRX 10 and a width of
  // 100 give 28; with BT 2 the upper mitre then falls 28 * 2 / 4 = 14, plus the 1 pixel added
  // below.
  const Single d = std::min(2.0f * BR + 2 * sRX, W() / 2);
  auto clip = NewClip();
  clip->MoveTo(R + 1, T - 1);
  clip->LineTo(R + 1, B + 1);
  clip->LineTo(R - d, BB != 0 ? B - d * BB / BR + 1 : B + 1);
  clip->LineTo(R - d, BT != 0 ? T + d * BT / BR + 1 : T + 1);
  clip->LineTo(R + 1, T - 1);
  StrokeClipped(
      clip.get(),
      [&] {
        if (sRX > 0)
          Path->AddArc(R - 2 * sRX - m, T + m, 2 * sRX - m, 2 * sRY - m, 270, 90, 1);
        else
          Path->MoveTo(R - m, T);
        Path->LineTo(R - m, B - eRY - m / 2);
        if (eRX > 0) Path->AddArc(R - 2 * eRX, B - 2 * eRY, 2 * eRX - m, 2 * eRY - m, 0, 90, 1);
        FG->DrawPath(Pen, Path.get());
      },
      TRectF{L, T, R, B});
}

// The start corner is bottom right, so the rounded path runs from right to left.
void TBorderPainter::DrawBottomBorder() {
  const Single m = BB / 2.0f;
  if (Straight()) {
    if (BB >= 2 && (BR != 0 || BL != 0)) {
      Path->AddLine(L, B + 0.5f, L + BL, B - BB);
      Path->LineTo(R - BR, B - BB);
      Path->LineTo(R, B + 0.5f);
      Path->LineTo(L, B + 0.5f);
      FillTrapezoid();
    } else {
      FG->SetSmoothingMode(BR != 0 || BL != 0);
      FG->DrawLine(Pen, L + BL / 2.0f, B - BB / 2.0f, R - BR / 2.0f, B - BB / 2.0f);
    }
    return;
  }
  const Single wd = W(), ht = H();
  auto clip = NewClip();
  clip->MoveTo(R + 1, B + 1);
  clip->LineTo(L - 1, B + 1);
  if (BL != 0) {
    const Single e = static_cast<Single>(BL) / BB;
    if (wd > ht * e)
      clip->LineTo(L + ht * e / 2, B - ht / 2);
    else
      clip->LineTo(L + wd / 2, B - wd / (2 * e));
  } else {
    clip->LineTo(L, B - ht / 2);
  }
  if (BR != 0) {
    const Single e = static_cast<Single>(BR) / BB;
    if (wd > ht * e)
      clip->LineTo(R - ht * e / 2, B - ht / 2);
    else
      clip->LineTo(R - wd / 2, B - wd / (2 * e));
  } else {
    clip->LineTo(R, T + ht / 2);
  }
  clip->LineTo(R + 1, B + 1);
  clip->LineTo(L - 1, B - 1);
  StrokeClipped(
      clip.get(),
      [&] {
        if (sRX > 0)
          Path->AddArc(R - 2 * sRX - m, B - 2 * sRY - m, 2 * sRX, 2 * sRY, 0, 90, 1);
        else
          Path->MoveTo(R, B - m);
        Path->LineTo(L + eRX + BL / 2.0f, B - m);
        if (eRX > 0) Path->AddArc(L + m, B - 2 * eRY, 2 * eRX - m, 2 * eRY - m, 90, 90, 1);
        FG->DrawPath(Pen, Path.get());
      },
      TRectF{L - BL + m, T + BT - m, R + BR - BB, B});
}

// Closes the clockwise round: the start corner is bottom left and the rounded path runs upwards.
void TBorderPainter::DrawLeftBorder() {
  const Single m = BL / 2.0f;
  if (Straight()) {
    if (BL >= 2 && (BT != 0 || BB != 0)) {
      // The half pixel beyond the box at top and bottom matches the outer edges of the top and
      // bottom trapezoids, so the mitres meet at the same points.
      Path->AddLine(L, T - 0.5f, L + BL, T + BT);
      Path->LineTo(L + BL, B - BB);
      Path->LineTo(L, B + 0.5f);
      Path->LineTo(L, T - 0.5f);
      FillTrapezoid();
    } else {
      FG->SetSmoothingMode(false);
      FG->DrawLine(Pen, L + BL / 2.0f, T + BT / 2.0f, L + BL / 2.0f, B - BB / 2.0f);
    }
    return;
  }
  const Single d = std::min(2.0f * BL + 2 * sRX, W() / 2);
  auto clip = NewClip();
  clip->MoveTo(L - 1, B + 1);
  clip->LineTo(L - 1, T - 1);
  clip->LineTo(L + d, BT != 0 ? T + d * BT / BL - 1 : T - 1);
  clip->LineTo(L + d, BB != 0 ? B - d * BB / BL + 1 : B + 1);
  clip->LineTo(L - 1, B + 1);
  StrokeClipped(
      clip.get(),
      [&] {
        if (sRX > 0)
          Path->AddArc(L + m, B - 2 * sRY, 2 * sRX - m, 2 * sRY - m, 90, 90, 1);
        else
          Path->MoveTo(L + m, B);
        Path->LineTo(L + m, T + eRY + m / 2);
        if (eRX > 0) Path->AddArc(L + m, T + m, 2 * eRX - m, 2 * eRY - m, 180, 90, 1);
        FG->DrawPath(Pen, Path.get());
      },
      TRectF{L, T, R - BR + m, B - BB + BL});
}

void TBorderPainter::DrawSides() {
  // The path must exist before any side is drawn, since the side painters use it without a test.
  // The width tests come first below because those painters divide by their own side's width.
  NewPath();
  if (BT > 0 && PrepareBorderSide(0)) DrawTopBorder();
  if (BR > 0 && PrepareBorderSide(1)) DrawRightBorder();
  if (BB > 0 && PrepareBorderSide(2)) DrawBottomBorder();
  if (BL > 0 && PrepareBorderSide(3)) DrawLeftBorder();
  Path.reset();
}

// An inline element spread over lines is bordered fragment by fragment: the left side on its first line, the right
// side on its last, top and bottom on every one.
void DrawInlineBorders(TElement* E, THtCanvas* G, TBorderPainter& P, const THtDrawInfo& DI) {
  TSmoothingOnExit smoothing(G);
  // Square-cornered fragments are drawn unsmoothed; the guard above switches smoothing back on at
  // the end.
  if (E->Style()->BorderOneRadius(0, 0)) G->SetSmoothingMode(false);
  const Integer first = E->StartLine(), last = E->EndLine();
  for (Integer i = first; i <= last; ++i) {
    P.SetBox(MovedRect(E->Rects(i - first), DI.CX, DI.CY));
    // Taken afresh for every line, since the sides dropped below are zeroed in the painter itself.
    P.TakeNodeWidths();
    // The first fragment loses its right side without a check for being the last too: DrawBorder
    // comes here only when the element ends on another line than it starts. Over three lines the
    // left side is drawn on the first, neither on the second, the right on the third. A zeroed
    // side also takes its mitre away.
    if (i == first) {
      P.BR = 0;
    } else {
      P.BL = 0;
      if (i != last) P.BR = 0;
    }
    P.DrawSides();
  }
}

// Needs a column count above 1, which DrawBorder checks before calling.
void DrawColumnRules(TElement* E, THtCanvas* G, const THtDrawInfo& DI) {
  TElementStyle* s = E->Style();
  TCSSColumnRule rule = s->ColumnRule();
  if (rule.Style == lsNone) return;
  THtPen* pen = G->GetPen(ScaleColorAlpha(rule.Color, s->CalculatedOpacity), PaintedWidth(rule.Width.ToPixels()));
  SetLineStylePen(pen, rule.Style);
  const TRectF box = MovedRect(E->Rects(0), DI.CX, DI.CY);
  TMeasure gap = s->ColumnGap();
  // A percentage gap is resolved against the inner width.
  gap.Parent = &E->InnerWidth;
  // Browsers' usual gap when none is declared: one em.
  const Single g = gap.GetAuto() ? s->FontSize().ToPixels() : gap.ToPixels();
  const Integer n = s->ColumnCount();
  // A box 620 wide with three columns and a gap of 20 gives (620 - 40) / 3, rounded to 193. The
  // rules then stand at 193 + 10 - 0.5 = 202.5 and, one gap and column further, at 415.5 from the
  // left.
  const Single width = static_cast<Single>(Round((box.Right - box.Left - g * (n - 1)) / n));
  const Single half = static_cast<Single>(Round(g / 2));
  Single x = width;
  for (Integer i = 1; i < n; ++i) {
    const Single at = box.Left + x + half - 0.5f;
    G->DrawLine(pen, at, box.Top, at, box.Bottom);
    x += static_cast<Single>(Round(g)) + width;
  }
}

}  // namespace

// Page-break markers and column rules come before the tests for a border, so elements without one
// still get them.
void TElement::DrawBorder(const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  TElementStyle* s = Style();
  if (!doc || !doc->Surface || !s) return;
  THtCanvas* g = doc->Surface.get();

  // Page-break markers are a screen aid: paged output shows the break itself.
  if (!doc->Paged && doc->ShowPageBreaks) {
    // An element that breaks on both sides shows only the marker before it.
    const Boolean before = s->PageBreakBefore() == pbAlways;
    if (before || s->PageBreakAfter() == pbAlways) {
      THtPen* pen = g->GetPen(0xFF909090u, 1);
      pen->SetStyle(hpsDash);
      if (before) {
        const Single y = SurfaceTop() + OuterRect.Top;
        g->DrawLine(pen, 0.5f, y - 1, 10000, y);
      } else {
        const Single y = SurfaceTop() + OuterRect.Bottom;
        g->DrawLine(pen, 0.5f, y + 1, 10000, y);
      }
    }
  }
  if (s->ColumnCount() > 1) DrawColumnRules(this, g, DI);

  if (!s->BorderPresent() || OpacityIsZero(s->Opacity())) return;
  const Boolean oneStyle = s->BorderOneStyle();
  // With all sides alike the top one speaks for the rest.
  if (oneStyle && ((s->BorderTopColor() >> 24) == 0 || BorderPixels(PaintedWidth(BorderTop)) == 0)) return;

  TBorderPainter p(this, g);
  // Colour and width are placeholders that PrepareBorderSide replaces. The alignment and join set
  // next are left alone by it, so they hold for all sides.
  p.Pen = g->GetPen(0, 1);
  p.Pen->SetAlignInset(true);
  p.Pen->SetLineJoin(ljMiter);
  if (style_lookup::DeclaresIn(s->PropertySet, cspBorderRadius)) {
    TMeasure rx, ry;
    s->BorderRadius(rx, ry);
    p.RadiusX = rx.ToPixels();
    p.RadiusY = ry.ToPixels();
  }

  if (PaintsByLine(this) && EndLine() != StartLine()) {
    DrawInlineBorders(this, g, p, DI);
    return;
  }

  TRectF box = MovedRect(Rects(0), DI.CX, DI.CY);
  const TElementPosition pos = s->Position();
  // On paper an in-flow box that crosses a page edge is cut to the page's area, so its border
  // closes at the edge. With a top margin of 40 and padding of 10, a box starting at -200 is drawn
  // from 50. Floated, absolute, fixed and running boxes keep their full rectangle.
  if (doc->Paged && pos != epAbsolute && pos != epFixed && pos != epRunning && !FloatsAside(s) && !InFixedContainer()) {
    box.Top = std::max(box.Top, static_cast<Single>(Round(doc->MarginTop + doc->PaddingTop)));
    box.Bottom = std::min(box.Bottom, doc->PageBottom());
  }
  p.SetBox(box);
  p.TakeNodeWidths();

  const Boolean noRadius = s->BorderOneRadius(0, 0);
  TSmoothingOnExit smoothing(g);
  g->SetSmoothingMode(!noRadius);

  if (oneStyle) {
    // Alike sides with a common radius are one stroke.
    if (!p.PrepareBorderSide(0)) return;
    // The corners are compared as declared: the radii capped to the box never equal a declaration larger than
    // half of it, and a box of alike sides and corners is still one stroke.
    TMeasure cx, cy;
    s->BorderTopLeftRadius(cx, cy);
    if (s->BorderOneRadius(ClampedInteger(Round(cx.ToPixels())), ClampedInteger(Round(cy.ToPixels())))) {
      const Single w = box.Right - box.Left, h = box.Bottom - box.Top;
      if (p.sRX != 0 || p.sRY != 0) {
        // An ellipse is right only when the corners meet both across and down. Radii of 40 in a
        // box 80 by 80 do; radii of 20 in a box 100 by 40 meet only down, so straight parts
        // remain.
        if (Round(2 * p.sRX) < Round(w) || Round(2 * p.sRY) < Round(h))
          g->RoundRect(p.Pen, box, p.sRX, p.sRY);
        else
          g->DrawEllipse(p.Pen, box.Left, box.Top, w, h);
      } else {
        g->DrawRectangle(p.Pen, box);
      }
      return;
    }
  }
  // Also reached by alike sides whose corners differ. The top side prepared above does no harm, as
  // each side is prepared again.
  p.DrawSides();
}

}  // namespace ht
