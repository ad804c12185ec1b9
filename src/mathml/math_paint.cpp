// Painting a laid-out formula: one recursive pass from TMathDocument::Paint. Each element paints itself and hands its
// children the canvas position of its content origin. Text is drawn with the element's font; fences, radicals,
// braces, arrows, bars and enclosures are lines and quadratic paths drawn with one-pixel pens in the formula's
// colour (smoothing off for straight horizontal and vertical strokes, so that they stay crisp).
#include <algorithm>
#include <cmath>
#include <memory>

#include "canvas/brush.h"
#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "canvas/path.h"
#include "canvas/pen.h"
#include "canvas/text_runs.h"
#include "css/css_measure.h"
#include "mathml/math_document.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

constexpr Cardinal kFocusColor = 0xFFEEEEFA;
constexpr Cardinal kPlaceholderColor = 0xFF908080;
// The widest bar a "linethickness" may ask for; the element's clip keeps any bar inside its box anyway.
constexpr Single kMaxLineThickness = 10000;

Single RoundF(double V) { return static_cast<Single>(Round(V)); }

// The first character of S (both halves of a surrogate pair), else Default.
StringView FirstChar(StringView S, StringView Default) {
  if (S.empty()) return Default;
  // Two units are taken only when a high half is followed by a low half; a lone half counts as one
  // character. The result is a view into S, so S has to outlive it.
  const size_t n = S.size() > 1 && S[0] >= 0xD800 && S[0] <= 0xDBFF && S[1] >= 0xDC00 && S[1] <= 0xDFFF ? 2 : 1;
  return S.substr(0, n);
}

// Answers 0 unless S is exactly one UTF-16 unit. A surrogate pair therefore matches no fence or
// brace shape below, and the path stays empty.
Char Single16(StringView S) { return S.size() == 1 ? S[0] : Char(0); }

// Text with leading and trailing characters below 33 removed.
String Trimmed(const String& S) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] < 33) ++b;
  while (e > b && S[e - 1] < 33) --e;
  return S.substr(b, e - b);
}

// Smoothing switched off for the life of the guard, on again afterwards.
class TSharpLines {
 public:
  // The earlier setting is not remembered: the destructor turns smoothing on whatever it was
  // before. An inner guard would therefore end the sharp drawing of an outer one early; the guards
  // in this file are not nested.
  explicit TSharpLines(THtCanvas* C) : FCanvas(C) { FCanvas->SetSmoothingMode(false); }
  ~TSharpLines() { FCanvas->SetSmoothingMode(true); }
  TSharpLines(const TSharpLines&) = delete;
  TSharpLines& operator=(const TSharpLines&) = delete;

 private:
  THtCanvas* FCanvas;
};

std::unique_ptr<THtPath> NewPath(THtCanvas* C) { return C->ClassType()->PathClass()->Create(false); }

// A quadratic curve from the path's current point to E with the control point K.
void CurveTo(THtPath& Path, Single KX, Single KY, Single EX, Single EY) {
  // The path must already have a current point, from MoveTo or from the piece before, as the curve
  // starts there.
  Path.AddQBeziers(TPointFArray{TPointF{KX, KY}, TPointF{EX, EY}});
}

}  // namespace

// ---- Entry ------------------------------------------------------------------------------------------------------

void TMathDocument::Paint(THtCanvas* ACanvas, const TRectF& R) {
  // Stored before the null check, so a call without a canvas also clears the pointer kept from an
  // earlier pass.
  FCanvas = ACanvas;
  if (!ACanvas) return;
  const Single w = OuterRect.Right - OuterRect.Left, h = OuterRect.Bottom - OuterRect.Top;
  // Centres the formula in R: with R from 0 to 100 and a formula 40 wide, l is 30. A formula wider
  // than R sticks out equally on both sides. The sums run in double and are rounded once at the
  // end.
  const Single l = RoundF(static_cast<double>(R.Left) + (static_cast<double>(R.Right - R.Left) - w) / 2);
  const Single t = RoundF(static_cast<double>(R.Top) + (static_cast<double>(R.Bottom - R.Top) - h) / 2);
  // A formula too large for whole pixels has nowhere sensible to go.
  if (!std::isfinite(l) || !std::isfinite(t)) return;
  // A float outside the range of Integer must not be cast, so the stored offsets are limited to
  // plus or minus 2^30, which Single holds exactly. Drawing goes on with the unclamped l and t.
  FLeftOffset = static_cast<Integer>(std::clamp<Single>(l, -(1 << 30), 1 << 30));
  FTopOffset = static_cast<Integer>(std::clamp<Single>(t, -(1 << 30), 1 << 30));
  Draw(TMathPaintContext{ACanvas, l, t});
}

// ---- Shared helpers ---------------------------------------------------------------------------------------------

Single TMathElement::SnapToPixel(Single V) { return RoundF(static_cast<double>(V) - 0.25) + 0.5f; }

// An element without a document paints in opaque black.
Cardinal TMathElement::PaintColor() const {
  const TMathDocument* doc = Document();
  return doc ? doc->Color : 0xFF000000u;
}

std::unique_ptr<THtPen> TMathElement::NewLinePen(THtCanvas* Canvas, Single Width) const {
  return Canvas->ClassType()->PenClass()->Create(PaintColor(), Width);
}

void TMathElement::DrawText(THtCanvas* Canvas, StringView S, const TRectF& R) const {
  if (!Font || S.empty()) return;
  THtTextStyle style;
  style.Reset();
  style.Color = PaintColor();
  Canvas->DrawString(S, R, Font, style, 1, static_cast<Integer>(S.size()));
}

// P holds the canvas position of the parent's content origin, and OuterRect is relative to it. At
// P.CX = 100 with OuterRect.Left = 10 and MarginLeft = 2, the children start from 112. Vertically
// only OuterRect.Top is added, so a helper that needs the top margin adds MArginTop itself.
TMathPaintContext TMathElement::ChildContext(const TMathPaintContext& P) const {
  return TMathPaintContext{P.Canvas, P.CX + OuterRect.Left + MarginLeft, P.CY + OuterRect.Top};
}

// Fills the whole outer box, so it has to run before the rest of the element is painted, or the
// fill would cover it. It takes the parent's context, not the children's, since it adds OuterRect
// itself.
void TMathElement::DrawFocus(const TMathPaintContext& P) {
  const TMathDocument* doc = Document();
  if (!doc || doc->FocusedElement != this) return;
  P.Canvas->FillRectangle(P.Canvas->GetBrush(kFocusColor),
                          TRectF{P.CX + OuterRect.Left, P.CY + OuterRect.Top, P.CX + OuterRect.Right,
                                 P.CY + OuterRect.Bottom});
}

// Unlike the fence and brace helpers, this adds no OuterRect or margin: X1, Y and X2 count from
// P's own origin, so callers pass a context already moved to the content.
void TMathElement::DrawHorizontalLine(const TMathPaintContext& P, Single X1, Single Y, Single X2) {
  std::unique_ptr<THtPen> pen = NewLinePen(P.Canvas);
  TSharpLines sharp(P.Canvas);
  // SnapToPixel answers the middle of a pixel, where a one-pixel line fills one row instead of
  // straddling two. For 23 it gives Round(22.75) + 0.5 = 23.5, for 23.8 Round(23.55) + 0.5 = 24.5.
  const Single y = SnapToPixel(P.CY + Y);
  P.Canvas->DrawLine(pen.get(), SnapToPixel(P.CX + X1), y, SnapToPixel(P.CX + X2), y);
}

namespace {

// An arrow's shaft from X1 to X2 and its barbs from (Tip, Y) back by Back (3u, signed toward the shaft).
void DrawArrow(const TMathElement& E, const TMathPaintContext& P, Single X1, Single Y, Single X2, Single Tip,
               Single Back, Boolean Half) {
  std::unique_ptr<THtPen> pen = E.NewLinePen(P.Canvas);
  const Single u = E.ScriptUnit();
  {
    // The guard ends with this block, so the shaft is sharp while the slanted barbs below are
    // smoothed again.
    TSharpLines sharp(P.Canvas);
    const Single y = TMathElement::SnapToPixel(P.CY + Y);
    P.Canvas->DrawLine(pen.get(), P.CX + X1, y, P.CX + X2, y);
  }
  // With u = 2 and P at the origin, a left arrow with its tip at (0, 10) has Back = 6: the barbs
  // end at x = Round(5.75) + 0.5 = 6.5, the upper one at y = 7.5 and the lower one at 13.5.
  const Single bx = TMathElement::SnapToPixel(P.CX + Tip + Back);
  P.Canvas->DrawLine(pen.get(), P.CX + Tip, P.CY + Y, bx, TMathElement::SnapToPixel(P.CY + Y - 1.5f * u));
  // Half keeps the upper barb only, which makes a harpoon.
  if (!Half)
    P.Canvas->DrawLine(pen.get(), P.CX + Tip, P.CY + Y, bx, TMathElement::SnapToPixel(P.CY + Y + 1.5f * u));
}

}  // namespace

void TMathElement::DrawLeftArrow(const TMathPaintContext& P, Single X1, Single Y, Single X2, Boolean Half) {
  // The tip is the left end, so Back is positive and the barbs run right, along the shaft; the
  // right arrow negates it.
  DrawArrow(*this, P, X1, Y, X2, X1, 3 * ScriptUnit(), Half);
}

void TMathElement::DrawRightArrow(const TMathPaintContext& P, Single X1, Single Y, Single X2, Boolean Half) {
  DrawArrow(*this, P, X1, Y, X2, X2, -3 * ScriptUnit(), Half);
}

// ---- Fences and braces ------------------------------------------------------------------------------------------

namespace {

// The path of a stretchy fence at x over y .. y + H; Open draws it bulging left. Nothing for another character.
void FencePath(THtCanvas* C, THtPath& Path, Char Ch, Boolean Open, Single x, Single y, Single H, Single hu,
               Single wu) {
  // The mirror image of the opening shapes for the closing ones.
  const Single s = Open ? -1.0f : 1.0f;
  // Each side draws its own characters only: an opening ")" has no shape.
  const StringView own = Open ? StringView(u"([{|\u2016") : StringView(u")]}|\u2016");
  // The 0 that Single16 answers for longer text is stopped here too.
  if (own.find(Ch) == StringView::npos) return;
  switch (Ch) {
    case u'(':
    case u')':
      Path.MoveTo(x, y);
      // A quadratic curve with both ends at x bulges half as far as its control point: with H =
      // 40, hu is 4, the control point lies 8 outside x and the curve reaches 4.
      CurveTo(Path, x + s * 2 * hu, y + H / 2, x, y + H);
      break;
    case u'[':
    case u']':
      // Left off on return: the setting has to hold until DrawFence has drawn the path, and
      // DrawFence then switches it on again. The curved shapes do not touch it.
      C->SetSmoothingMode(false);
      Path.MoveTo(x, y);
      Path.LineTo(x + s * 3 * wu, y);
      Path.LineTo(x + s * 3 * wu, y + H);
      Path.LineTo(x, y + H);
      break;
    case u'{':
      // The vertical steps are tenths of the height and end at 10 hu = H, with the point halfway:
      // for H = 50 it lies at y + 25. The horizontal steps follow the font, so a taller brace gets
      // no wider.
      Path.MoveTo(x + 3 * wu, y);
      Path.LineTo(x, y);
      CurveTo(Path, x - 3 * wu, y, x - 2 * wu, y + 3 * hu);
      CurveTo(Path, x - 2 * wu, y + 4 * hu, x - 3 * wu, y + 5 * hu);
      CurveTo(Path, x - 2 * wu, y + 5 * hu, x - 2 * wu, y + 8 * hu);
      CurveTo(Path, x - 2 * wu, y + 10 * hu, x, y + 10 * hu);
      break;
    case u'}':
      // The spine runs at x - wu and the point reaches x + wu. The coordinates are written out for
      // this side, without s.
      Path.MoveTo(x - 3 * wu, y);
      CurveTo(Path, x, y, x - wu, y + 3 * hu);
      CurveTo(Path, x - wu, y + 4 * hu, x + wu, y + 5 * hu);
      CurveTo(Path, x - wu, y + 5 * hu, x - wu, y + 8 * hu);
      CurveTo(Path, x - wu, y + 10 * hu, x - 3 * wu, y + 10 * hu);
      break;
    case u'|': {
      C->SetSmoothingMode(false);
      const Single lx = Open ? TMathElement::SnapToPixel(x) : x;
      Path.MoveTo(lx, y);
      Path.LineTo(lx, y + H);
      break;
    }
    case u'\u2016': {
      C->SetSmoothingMode(false);
      const Single x1 = Open ? TMathElement::SnapToPixel(x) : x;
      const Single x2 = Open ? TMathElement::SnapToPixel(x - 2 * wu) : x + 2 * wu;
      Path.MoveTo(x1, y);
      Path.LineTo(x1, y + H);
      // The new MoveTo starts a separate stroke, so nothing joins the two bars.
      Path.MoveTo(x2, y);
      Path.LineTo(x2, y + H);
      break;
    }
    default:
      break;
  }
}

}  // namespace

namespace {

// A stretchy fence XOffset from the content's left edge: the glyph beside content of one line, else its path (or an
// empty one) with the line pen, after which smoothing is on again.
void DrawFence(TMathElement& E, const TMathPaintContext& P, Single XOffset, StringView Ch, Boolean Open) {
  if (!E.Font) return;
  const Single hu = E.InnerHeight / 10, wu = E.Font->FHeight / 10, H = E.InnerHeight;
  const Single y = P.CY + E.OuterRect.Top + E.MArginTop;
  // The fence stands a tenth of the font height outside the edge given by XOffset: to the left for
  // an opening one, to the right for a closing one.
  const Single x = P.CX + E.OuterRect.Left + E.MarginLeft + XOffset + (Open ? -wu : wu);
  // With a line height of 20, content 18 high takes the font's glyph, while content 40 high gets a
  // drawn path with hu = 4.
  if (E.Font->LineHeight >= E.InnerHeight) {
    // The wu put into x cancels out here. With XOffset 0 the opening glyph starts at the outer
    // left edge, within the margin; the closing one starts right at the content edge plus XOffset.
    E.DrawText(P.Canvas, Ch,
               Open ? TRectF{x - E.MarginLeft + wu, y, x + 2 * wu, y + H} : TRectF{x - wu, y, x + 5 * hu, y + H});
    return;
  }
  std::unique_ptr<THtPen> pen = E.NewLinePen(P.Canvas);
  std::unique_ptr<THtPath> path = NewPath(P.Canvas);
  FencePath(P.Canvas, *path, Single16(Ch), Open, x, y, H, hu, wu);
  P.Canvas->DrawPath(pen.get(), path.get());
  P.Canvas->SetSmoothingMode(true);
}

}  // namespace

void TMathElement::DrawOpenFence(const TMathPaintContext& P, Single XOffset, StringView Ch) {
  DrawFence(*this, P, XOffset, Ch, true);
}

void TMathElement::DrawCloseFence(const TMathPaintContext& P, Single XOffset, StringView Ch) {
  DrawFence(*this, P, XOffset, Ch, false);
}

namespace {

// A horizontal curly brace over x .. x + 10 wu whose tips point down (S = +1, over the content) or up (S = -1).
void BracePath(THtPath& Path, Single x, Single y, Single wu, Single vu, Single S) {
  // With S = 1, y = 0 and vu = 2, the ends lie at 6, the arms at 2 and the middle point at -2; S =
  // -1 flips the signs. A width of 100 gives wu = 10 and puts the point at x + 50.
  Path.MoveTo(x, y + 3 * S * vu);
  CurveTo(Path, x, y, x + 3 * wu, y + S * vu);
  CurveTo(Path, x + 4 * wu, y + S * vu, x + 5 * wu, y - S * vu);
  CurveTo(Path, x + 5 * wu, y + S * vu, x + 8 * wu, y + S * vu);
  CurveTo(Path, x + 10 * wu, y + S * vu, x + 10 * wu, y + 3 * S * vu);
}

void DrawBrace(TMathElement& E, const TMathPaintContext& P, Single XOffset, Single Width, StringView Ch, Char Brace,
               Single S) {
  if (!E.Font) return;
  Single x = P.CX + E.OuterRect.Left + E.MarginLeft + XOffset;
  const Single y = P.CY + E.OuterRect.Top + E.MArginTop;
  // Here wu is a tenth of the width, not of the font height as for fences: the brace stretches
  // sideways while its depth follows the font.
  const Single wu = Width / 10, vu = E.Font->FHeight / 10;
  if (E.Font->LineHeight >= E.InnerHeight) {
    E.DrawText(P.Canvas, Ch, TRectF{x, y, x + 5 * wu, y + E.InnerHeight});
    return;
  }
  x += E.MarginLeft;
  std::unique_ptr<THtPen> pen = E.NewLinePen(P.Canvas);
  std::unique_ptr<THtPath> path = P.Canvas->ClassType()->PathClass()->Create(false);
  // With another character the path stays empty and no brace appears.
  if (Single16(Ch) == Brace) BracePath(*path, x, y, wu, vu, S);
  P.Canvas->DrawPath(pen.get(), path.get());
}

}  // namespace

void TMathElement::DrawTopBrace(const TMathPaintContext& P, Single XOffset, Single Width, StringView Ch) {
  DrawBrace(*this, P, XOffset, Width, Ch, u'\u23DE', 1);
}

void TMathElement::DrawBottomBrace(const TMathPaintContext& P, Single XOffset, Single Width, StringView Ch) {
  DrawBrace(*this, P, XOffset, Width, Ch, u'\u23DF', -1);
}

// ---- The classes ------------------------------------------------------------------------------------------------

void TMathElement::Draw(const TMathPaintContext& P) {
  // Without a font the whole subtree is skipped, not just this element.
  if (!Font) return;
  DrawFocus(P);
  const TMathPaintContext inner = ChildContext(P);
  for (TMathElement* c = FirstElement(); c; c = c->NextElement()) c->Draw(inner);
}

void TMathTextElement::Draw(const TMathPaintContext& P) {
  if (!Font) return;
  DrawFocus(P);
  const String text = Text();
  if (text.empty()) return;
  // Both side edges move by MarginLeft, so the rectangle keeps the full outer width: a box from 0
  // to 30 with a margin of 4 becomes 4 to 34.
  DrawText(P.Canvas, text,
           TRectF{OuterRect.Left + P.CX + MarginLeft, OuterRect.Top + P.CY, OuterRect.Right + P.CX + MarginLeft,
                  OuterRect.Bottom + P.CY});
}

namespace {

// The dotted box of a placeholder or an empty row, inside the margins; Shrink narrows it on every side.
void DrawDottedBox(const TMathElement& E, const TMathPaintContext& P, Cardinal Color, Boolean Shrink) {
  TRectF r{P.CX + E.OuterRect.Left + E.MarginLeft, P.CY + E.OuterRect.Top + E.MArginTop,
           P.CX + E.OuterRect.Right - E.MarginRight, P.CY + E.OuterRect.Bottom};
  if (Shrink) {
    // The same distance, taken from the width, comes off all four sides: a box 12 wide loses 2 at
    // each edge, leaving it 8 wide and 4 less high.
    const Single d = RoundF(static_cast<double>(r.Right - r.Left) / 6);
    r = TRectF{r.Left + d, r.Top + d, r.Right - d, r.Bottom - d};
  }
  std::unique_ptr<THtPen> pen = P.Canvas->ClassType()->PenClass()->Create(Color, 1);
  pen->SetStyle(hpsDot);
  P.Canvas->DrawRectangle(pen.get(), r);
}

}  // namespace

// Paints the box alone, with neither a focus fill nor children.
void TMathPlaceholderElement::Draw(const TMathPaintContext& P) {
  if (!Font) return;
  DrawDottedBox(*this, P, kPlaceholderColor, false);
}

void TMathMrowElement::Draw(const TMathPaintContext& P) {
  // A row with children paints like a plain element. Only an empty one goes on to the dotted box,
  // and it gets no focus fill.
  if (HasElements()) {
    TMathElement::Draw(P);
    return;
  }
  if (!Font) return;
  const TMathDocument* doc = Document();
  // The low three bytes of the colour stay and the top one becomes AA: FF112233 turns into
  // AA112233. The box keeps its full size only in a document in editor mode; otherwise, also
  // without a document, it is shrunk.
  DrawDottedBox(*this, P, (PaintColor() & 0x00FFFFFFu) | 0xAA000000u, !(doc && doc->EditorMode));
}

void TMathFracElement::Draw(const TMathPaintContext& P) {
  if (!Font) return;
  TMathElement::Draw(P);
  // This default stands when the attribute is empty. Once it has text, only the parsed value
  // counts, so a result of 0 removes the bar.
  Single width = 1;
  const String& thickness = GetAttribute(u"linethickness");
  if (!thickness.empty()) {
    TMeasure m;
    m.Parse(thickness);
    // The test below is written as !(width > 0) because NaN fails every comparison and is caught
    // that way too; infinity needs the separate check.
    width = m.ToPixels();
  }
  // A negative, zero (a keyword, a percentage) or non-finite thickness draws no bar.
  if (!(width > 0) || !std::isfinite(width)) return;
  width = std::min(width, kMaxLineThickness);
  std::unique_ptr<THtPen> pen = NewLinePen(P.Canvas, width);
  const TMathElement* num = FirstElement();
  const Single ow0 = num ? num->OuterWidth() : 0;
  const Single x0 = P.CX + OuterRect.Left + MarginLeft;
  if (IsBevelled()) {
    // The slash starts at the numerator's width and leans right by half the font height: with a
    // numerator 20 wide and a font height of 16 it runs from x0 + 20 at the bottom to x0 + 28 at
    // the top. Returning before the guard below keeps this slanted line smoothed.
    P.Canvas->DrawLine(pen.get(), x0 + ow0, P.CY + OuterRect.Top + InnerHeight, x0 + ow0 + Font->FHeight / 2,
                       P.CY + OuterRect.Top);
    return;
  }
  TSharpLines sharp(P.Canvas);
  const Single y = SnapToPixel(P.CY + OuterRect.Top + Center);
  P.Canvas->DrawLine(pen.get(), x0, y, P.CX + OuterRect.Right - MarginRight, y);
}

void TMathSqrtElement::DrawRadical(const TMathPaintContext& P, Single XOffset) {
  const double u = ScriptUnit(), H = InnerHeight;
  // The corner is rounded first, so the offsets below start from whole pixels.
  const double x = Round(static_cast<double>(P.CX) + OuterRect.Left + MarginLeft + XOffset);
  const double y = Round(static_cast<double>(P.CY) + OuterRect.Top + MArginTop);
  const auto at = [](double V) { return static_cast<Single>(Round(V) + 0.5); };
  std::unique_ptr<THtPen> pen = NewLinePen(P.Canvas);
  std::unique_ptr<THtPath> path = NewPath(P.Canvas);
  // A short rise, a drop, the long stroke up and the line over the content. With H = 30 and u = 4
  // the points lie at x, x + 2, x + 5 and x + 20, with heights y + 18.5, y + 15.5, y + 22.5 and y
  // + 0.5; the last height is kept to the end.
  path->MoveTo(static_cast<Single>(x), at(y + 0.6 * H));
  path->LineTo(static_cast<Single>(x + 2), at(y + 0.5 * H));
  path->LineTo(static_cast<Single>(x + 5), at(y + H - 2 * u));
  path->LineTo(static_cast<Single>(x + 5 * u), at(y));
  path->LineTo(static_cast<Single>(x + InnerWidth), at(y));
  P.Canvas->DrawPath(pen.get(), path.get());
}

void TMathSqrtElement::Draw(const TMathPaintContext& P) {
  if (!Font) return;
  TMathElement::Draw(P);
  DrawRadical(P, 0);
}

void TMathRootElement::Draw(const TMathPaintContext& P) {
  if (!Font) return;
  DrawFocus(P);
  // The first child is the base and the second the index; further children are not painted.
  TMathElement* base = FirstElement();
  TMathElement* index = base ? base->NextElement() : nullptr;
  // Places the sign so that its long stroke ends 2 u before the base: with the base at 40 and u =
  // 4 the offset is 12, the stroke reaches the top 5 u later at 32, and 8 remain.
  DrawRadical(P, base ? base->OuterRect.Left - 7 * ScriptUnit() : 0);
  const TMathPaintContext inner = ChildContext(P);
  if (index) index->Draw(inner);
  if (base) base->Draw(inner);
}

void TMathFencedElement::Draw(const TMathPaintContext& P) {
  if (!Font) return;
  TMathElement::Draw(P);
  const String& open = GetAttribute(u"open");
  const String& close = GetAttribute(u"close");
  // The fences take P, not the children's context, because DrawFence adds OuterRect and the
  // margins itself. An empty attribute gives a round parenthesis, and of a longer text only the
  // first character is used.
  DrawOpenFence(P, 0, FirstChar(open, u"("));
  DrawCloseFence(P, InnerWidth, FirstChar(close, u")"));
}

namespace {

// The start of painting an over- or underscript element: its focus and its base. Answers the script (nil without
// one) and its text without leading and trailing characters below 33.
TMathElement* DrawBase(TMathElement& E, const TMathPaintContext& P, const TMathPaintContext& Inner, String& V) {
  E.DrawFocus(P);
  TMathElement* base = E.FirstElement();
  if (!base) return nullptr;
  base->Draw(Inner);
  // The script is handed back unpainted, as the caller first decides by its text whether a
  // stretched line, brace or arrow takes its place. Without a script V is left as it was.
  TMathElement* script = base->NextElement();
  if (script) V = Trimmed(script->Value());
  return script;
}

}  // namespace

void TMathOverElement::Draw(const TMathPaintContext& P) {
  if (!Font) return;
  const TMathPaintContext inner = ChildContext(P);
  String v;
  TMathElement* s = DrawBase(*this, P, inner, v);
  if (!s) return;
  // Measured from the content origin, y lies u above the bottom of the script's height: an
  // InnerHeight of 16 and u = 2 give 14, and the second line of a double bar lies at 12.
  const Single u = ScriptUnit(), W = InnerWidth, y = s->InnerHeight - u;
  // The whole trimmed text has to match. The script's own Draw is then skipped, and with it any
  // focus fill of the script.
  if (v == u"-" || v == u"\u00AF") {
    DrawHorizontalLine(inner, 0, y, W);
  } else if (v == u"\u033F") {
    DrawHorizontalLine(inner, 0, y, W);
    DrawHorizontalLine(inner, 0, s->InnerHeight - 2 * u, W);
  } else if (v == u"\u23DE") {
    // The brace gets P moved down, not inner: DrawBrace adds OuterRect and MarginLeft itself, so
    // with inner they would count twice.
    DrawTopBrace(TMathPaintContext{P.Canvas, P.CX, P.CY + s->InnerHeight - 3 * u}, 0, W, v);
  } else if (v == u"\u2190") {
    DrawLeftArrow(inner, 0, y, W, false);
  } else if (v == u"\u2192") {
    DrawRightArrow(inner, 0, y, W, false);
  } else if (v == u"\u20D0") {
    DrawLeftArrow(inner, 0, y, W, true);
  } else if (v == u"\u20D1") {
    DrawRightArrow(inner, 0, y, W, true);
  } else if (v == u"\u20E1") {
    // Two arrows over the same span share their shaft and leave a head at each end.
    DrawLeftArrow(inner, 0, y, W, false);
    DrawRightArrow(inner, 0, y, W, false);
  } else {
    s->Draw(inner);
  }
}

void TMathUnderElement::Draw(const TMathPaintContext& P) {
  if (!Font) return;
  const TMathPaintContext inner = ChildContext(P);
  String v;
  TMathElement* s = DrawBase(*this, P, inner, v);
  if (!s) return;
  // FirstElement cannot be null here, since s was found as its next sibling. Marks go below the
  // base: with h0 = 20 and u = 2 a line lies at 22 and the second of a double one at 24.
  const Single u = ScriptUnit(), W = InnerWidth, h0 = FirstElement()->InnerHeight;
  if (v == u"-") {
    DrawHorizontalLine(inner, 0, h0 + u, W);
  } else if (v == u"\u033F") {
    DrawHorizontalLine(inner, 0, h0 + u, W);
    DrawHorizontalLine(inner, 0, h0 + 2 * u, W);
  } else if (v == u"\u23DF") {
    // Starts from P for the same reason as the top brace; its ends point up toward the base.
    DrawBottomBrace(TMathPaintContext{P.Canvas, P.CX, P.CY + h0 + 3 * u}, 0, W, v);
  } else {
    s->Draw(inner);
  }
}

void TMathMEncloseElement::Draw(const TMathPaintContext& P) {
  // The content comes first, so the marks lie over it. An element without children shows the row's
  // dotted box as well as its notation.
  TMathMrowElement::Draw(P);
  if (!Font) return;
  const String& notation = GetAttribute(u"notation");
  if (notation.empty()) return;
  THtCanvas* c = P.Canvas;
  const Single X = P.CX + OuterRect.Left + MarginLeft, Y = P.CY + OuterRect.Top + MArginTop;
  const Single W = InnerWidth, H = InnerHeight, u = ScriptUnit();
  // X and Y already hold the box position and the margins, so the horizontal lines below count
  // from 0.
  const TMathPaintContext at{c, X, Y};
  std::unique_ptr<THtPen> pen = NewLinePen(c);
  // Takes canvas coordinates, unlike DrawHorizontalLine, and does not snap them.
  const auto line = [&](Single x1, Single y1, Single x2, Single y2) { c->DrawLine(pen.get(), x1, y1, x2, y2); };
  // The whole attribute is compared, so at most one notation is drawn and an unknown word draws
  // nothing.
  if (notation == u"longdiv") {
    DrawHorizontalLine(at, 0, 0, W);
  } else if (notation == u"actuarial") {
    DrawHorizontalLine(at, 0, 0, W);
    line(X + W, Y, X + W, Y + H);
  } else if (notation == u"box") {
    c->DrawRectangle(pen.get(), X - 1, Y - 1, W + 1, H + 1);
  } else if (notation == u"roundedbox") {
    // The rectangle here is given by its corners, while the box and the circle pass a width and a
    // height.
    c->RoundRect(pen.get(), TRectF{X - 1, Y - 1, X + W + 2, Y + H + 2}, 5 * u, 5 * u);
  } else if (notation == u"circle") {
    c->DrawEllipse(pen.get(), X - 2, Y - 2, W + 2, H + 2);
  } else if (notation == u"left") {
    line(X - 1, Y, X - 1, Y + H);
  } else if (notation == u"right") {
    line(X + W + 1, Y, X + W + 1, Y + H);
  } else if (notation == u"top") {
    DrawHorizontalLine(at, 0, -1, W);
  } else if (notation == u"bottom") {
    DrawHorizontalLine(at, 0, H + 1, W);
  } else if (notation == u"updiagonalstrike") {
    line(X, Y + H, X + W, Y);
  } else if (notation == u"downdiagonalstrike") {
    line(X, Y, X + W, Y + H);
  } else if (notation == u"verticalstrike") {
    line(X + W / 2, Y, X + W / 2, Y + H);
  } else if (notation == u"horizontalstrike") {
    line(X, Y + H / 2, X + W, Y + H / 2);
  } else if (notation == u"madruwb") {
    DrawHorizontalLine(at, 0, H, W);
    line(X + W, Y - 0.5f, X + W, Y + H);
  } else if (notation == u"phasorangle") {
    // The angle begins left of the content: with u = 2 its slanted stroke rises from X - 4 at the
    // bottom to X + 2 at the top.
    DrawHorizontalLine(at, -2 * u, H, W);
    line(X - 2 * u, Y + H, X + u, Y);
  }
}

}  // namespace ht
