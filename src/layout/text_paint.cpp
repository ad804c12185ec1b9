// Painting of one text element: its blocks with the prepared font and text style, the backgrounds of search
// highlights and of the selection under the text, red wavy marks under misspelt words over it, and the touch
// selection markers with their knob and magnifier.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/graphics_routines.h"
#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/path.h"
#include "canvas/pixels/raster_routines.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/bidi_levels.h"
#include "layout/element_layout_helpers.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/paint_walk.h"
#include "layout/text_element.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/system_colors.h"

namespace ht {

namespace {

// The system highlight colour as a platform system colour.
constexpr Integer kHighlightColor = static_cast<Integer>(0xFF000000u | static_cast<Cardinal>(COLOR_HIGHLIGHT));

Boolean HasDecoration(THtFontStyles S) { return S.Contains(hfsUnderline) || S.Contains(hfsStrikeOut); }

// No character of the block is above a blank.
Boolean BlankChars(const String& Text, const THtLineBlock* LB) {
  const Integer first = std::max(1, LB->Start);
  const Integer last = std::min<Integer>(LB->Start + LB->Count - 1, static_cast<Integer>(Text.size()));
  for (Integer i = first; i <= last; ++i)
    if (Text[static_cast<size_t>(i - 1)] > 32) return false;
  return true;
}

Single LineHeightOf(TFlow* Flow, Integer Line, const TRectF& R) {
  if (Flow && Line >= 0 && Line < Flow->LineCount()) return Flow->Lines[static_cast<size_t>(Line)].Height;
  return R.Bottom - R.Top;
}

}  // namespace

Boolean TTextElement::BlankPaint() {
  const TBaseElementStyle* s = BaseStyle();
  if (!s) return true;
  const TWhiteSpace ws = WhiteSpace();
  return IsBlank(Text) && (ws == wsNormal || ws == wsNowrap) && !HasDecoration(s->CalculatedTextStyle);
}

Single TTextElement::CharsWidth(Integer AFrom, Integer N) {
  if (N <= 0 || !Document || !Document->CanvasClass()) return 0;
  const Single scale = Document->Surface ? Document->Surface->Scene.Scale : 1;
  return Document->CanvasClass()->MeasureString(Text, Font, TextStyle.Record(), scale, AFrom, N);
}

// ---- Before a pass ------------------------------------------------------------------------------------------------

// Painting calls it again for every text element it reaches (the walk before a pass may skip them): the range
// always describes the current selection while the element paints.
void TTextElement::BeforePaint() {
  if (Document && Document->EnableSelection && Document->Selection && Document->Selection->StartElement() &&
      Document->Selection->EndElement())
    GetSelectionRange();
  else
    TextFlags.Exclude(tfInSelection);
  FPaintPrepNeeded = ClassType() != TTextElement::ClassRef();
}

// ---- Overline ------------------------------------------------------------------------------------------------------

bool Overlined(const TBaseElementStyle* S) {
  // A bounded walk: decorations of deeply nested inline boxes stop at 32 levels rather than cost depth per text.
  for (Integer depth = 0; S && depth < 32; S = S->ParentStyle(), ++depth) {
    if (S->TextDecorationLine() == tlOverLine) return true;
    if (S->Display() != dsInline) break;
  }
  return false;
}

void DrawOverline(THtCanvas& Surface, const TRectF& R, const THtFont* Font, const THtTextStyle& TextStyle) {
  const Single size = Font ? std::fabs(Font->Size()) : 16;
  const Single thickness = std::max<Single>(1, std::ceil(size / 18));
  const Cardinal color = ScaleColorAlpha(TextStyle.DecorationColor, TextStyle.Opacity);
  Surface.FillRectangle(Surface.GetBrush(color), R.Left, std::round(R.Top), R.Right - R.Left, thickness);
}

// ---- Draw and DrawChildAtRun --------------------------------------------------------------------------------------

void TTextElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  // 1. Hit testing reaches only what a paint reached.
  Flags.Include(efDrawn);
  TTextElement::BeforePaint();
  TBaseElementStyle* s = BaseStyle();
  // 2. Nothing to paint: no blocks, another layer, no opacity, an empty text next to a block, no surface.
  if (!s || !LineBlocks || LineBlocks->Count() == 0 || DI.ZIndex != s->ZIndex || OpacityIsZero(s->Opacity()) ||
      (Empty && TextFlags.Contains(tfNearBlock)))
    return;
  THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  if (!surface) return;
  // 3. The bounds of the element's blocks.
  TRectF bounds = LineBlocks->GetBlock(0)->R();
  for (Integer i = 1; i < LineBlocks->Count(); ++i) {
    const THtLineBlock* b = LineBlocks->GetBlock(i);
    if (b->LogicalWidth <= 0) continue;
    const TRectF r = b->R();
    bounds = TRectF{std::min(bounds.Left, r.Left), std::min(bounds.Top, r.Top), std::max(bounds.Right, r.Right),
                    std::max(bounds.Bottom, r.Bottom)};
  }
  if (!surface->DocumentRectInView(Shifted(bounds, DI.CX, DI.CY))) return;
  // 4. The font, unless only blanks paint.
  const Boolean blank = BlankPaint();
  if (!blank) ApplyFont(s->CalculatedOpacity, true);
  // 5. Each visible block in view.
  for (Integer i = 0; i < LineBlocks->Count(); ++i) {
    THtLineBlock* b = LineBlocks->GetBlock(i);
    if (b->Flags.Contains(trfHidden) || b->LogicalWidth <= 0) continue;
    const TRectF r = Shifted(b->R(), DI.CX, DI.CY);
    if (surface->DocumentRectInView(r)) DT(b, Flow, r, DI);
  }
}

void TTextElement::DrawChildAtRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI) {
  // 1. Hit testing reaches only what a paint reached; nothing to paint without opacity.
  Flags.Include(efDrawn);
  TTextElement::BeforePaint();
  TBaseElementStyle* s = BaseStyle();
  if (!s || !Block || OpacityIsZero(s->Opacity()) || (Empty && TextFlags.Contains(tfNearBlock))) return;
  // 2. The block in the flow's coordinates.
  const TRectF r = Shifted(Block->R(), Flow ? Flow->CurX : 0, Flow ? Flow->CurY : 0);
  // 3. The font is not looked up again, only made when the element never had one.
  if (!BlankPaint()) {
    if (!Font) ApplyFont(s->CalculatedOpacity, true);
    if (Font) Font->SetStyle(s->CalculatedTextStyle);
    TextStyle.Opacity = s->CalculatedOpacity;
  }
  // 4. Paint the block.
  DT(Block, Flow, r, DI);
}

// ---- One block ----------------------------------------------------------------------------------------------------

void TTextElement::DT(THtLineBlock* LB, TFlow* Flow, TRectF R, const THtDrawInfo&) {
  TBaseElementStyle* s = BaseStyle();
  THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  // 1. Nothing outside the view or without opacity.
  if (!s || !LB || !surface || OpacityIsZero(s->CalculatedOpacity) || !surface->DocumentRectInView(R)) return;
  // 2. The block ends on a whole pixel.
  R.Right = std::ceil(R.Right);
  // 3. Animated colours.
  if (Document->SubscribedtoAnimation && !Document->DefaultColorOnly) {
    TextStyle.Color = s->TextColor();
    TextStyle.DecorationColor = s->TextDecorationColor();
  }
  // 4. Highlighted words under the text.
  if (!Document->HighlightText().empty()) DrawHighlight(LB, R, Flow);
  // 5. The selected part of the block.
  if (TextFlags.Contains(tfInSelection) && !Document->HideSelection &&
      ((LB->Start >= SelStart && LB->Start <= SelEnd) || (SelStart >= LB->Start && SelStart <= LB->Start + LB->Count)))
    DrawSelection(LB, Flow, R);
  // 6. The text, with its shadow when it has one.
  if (!BlankPaint() && (HasDecoration(s->CalculatedTextStyle) || !BlankChars(Text, LB))) {
    TextStyle.RTL = LB->Bidi == bdRTL;
    // The block's characters, held to the text (a block may outlive a shorter text until the next layout).
    const size_t first = std::min(static_cast<size_t>(std::max(0, LB->Start - 1)), Text.size());
    const StringView chars = StringView(Text).substr(first, static_cast<size_t>(std::max(0, LB->Count)));
    const Boolean overridden = LB->Flags.Contains(trfBidiOverride);
    if (s->NoTextShadow()) {
      if (overridden) {
        const String t = OverriddenText(chars, TextStyle.RTL);
        surface->DrawString(t, R, Font, TextStyle.Record(), 1, static_cast<Integer>(t.size()));
      } else {
        surface->DrawString(Text, R, Font, TextStyle.Record(), LB->Start, LB->Count);
      }
    } else {
      TElementShadow sh = s->TextShadow();
      surface->DrawTextShadow(overridden ? StringView(OverriddenText(chars, TextStyle.RTL)) : chars, R, TextStyle.Record(),
                              Font, sh.X.ToPixels(), sh.Y.ToPixels(), sh.Blur.ToPixels(), sh.Color);
    }
  }
  if (!BlankPaint() && Overlined(s)) DrawOverline(*surface, R, Font, TextStyle.Record());
  // 7. Spelling marks.
  if (Document->SpellChecking) DrawSpellMarks(LB, R, R.Bottom - R.Top);
}

// ---- Backgrounds and marks ----------------------------------------------------------------------------------------

void TTextElement::DrawSelection(THtLineBlock* LB, TFlow* Flow, const TRectF& R) {
  THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  if (!surface) return;
  const Integer start = LB->Start, count = LB->Count;
  // 1. A block after the selection has none of it.
  if (SelStart >= start + count) return;
  const Single width = R.Right - R.Left;
  Single d, e;
  if (LB->Bidi != bdRTL) {
    // 2. Left to right: the selection from its start to its end within the block.
    d = SelStart <= start ? 0 : CharsWidth(start, SelStart - start);
    e = SelEnd >= start + count - 1 ? width : CharsWidth(start, SelEnd - start + 1);
  } else {
    // 3. The characters after the selection stand on the left.
    d = SelEnd >= start + count - 1 ? 0 : CharsWidth(SelEnd + 1, start + count - 1 - SelEnd);
    e = SelStart <= start ? width : CharsWidth(SelStart, start + count - SelStart);
  }
  // 4. A selection of a pixel or less paints nothing.
  if (e - d <= 1) return;
  const Cardinal color = ColorToARGB(nullptr, kHighlightColor) & 0x40FFFFFFu;
  surface->FillRectangle(surface->GetBrush(color), R.Left + d, R.Top, e - d, LineHeightOf(Flow, LB->Line, R));
}

void TTextElement::DrawHighlight(THtLineBlock* LB, const TRectF& R, TFlow* Flow) {
  THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  const String& needle = Document ? Document->HighlightText() : String();
  if (!surface || needle.empty()) return;
  // 1. A window of the text widened by the length of the search text on each side.
  const Integer L = static_cast<Integer>(needle.size());
  const Integer start = LB->Start, count = LB->Count;
  const Integer from = std::max(1, start - L);
  const Integer to = std::min<Integer>(static_cast<Integer>(Text.size()), start + count + L);
  if (to < from) return;
  const String window = AnsiLowerCase(Copy(Text, from, to - from + 1));
  THtBrush* brush = nullptr;
  // 2. Hits do not overlap.
  for (size_t at = window.find(needle); at != String::npos; at = window.find(needle, at + static_cast<size_t>(L))) {
    const Integer p = from + static_cast<Integer>(at);
    const Integer q = p + L - 1;
    if (p > start + count) break;
    if (!((start >= p && start <= q) || (p >= start && p <= start + count))) continue;
    // 3. The hit's extent within the block.
    const Single e = p <= start ? 0 : CharsWidth(start, p - start);
    const Single f = q < start + count - 1 ? CharsWidth(start, q - start + 1) : (R.Right - R.Left) + 1;
    if (f - e <= 1) continue;
    // 4. Fill it with the highlight colour.
    if (!brush) brush = surface->GetBrush(Document->HighlightTextColor);
    surface->FillRectangle(brush, R.Left + e, R.Top, f - e + 1, LineHeightOf(Flow, LB->Line, R));
  }
}

void TTextElement::DrawSpellMarks(THtLineBlock* LB, const TRectF& R, Single H) {
  THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  TBaseElementStyle* s = LB && LB->E ? LB->E->BaseStyle() : nullptr;
  if (!surface || !s || !LB->Flags.Contains(trfSpellIncorrect) || !LB->E->Visible() ||
      OpacityIsZero(s->Opacity()))
    return;
  THtPen* pen = surface->GetPen(0xFFFF0000u, 0.5f);
  pen->SetStyle(hpsSolid);
  const Single y = static_cast<Single>(Round(R.Top + H)) - 0.5f;
  surface->DrawWavyLine(R.Left, y, R.Right, y, pen);
}

// ---- Touch markers ------------------------------------------------------------------------------------------------

void TTextElement::DrawTouchMarker(const TRectF& R, Boolean IsLeft, Boolean ShowMagnifier, const THtDrawInfo& DI) {
  THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  if (!surface) return;
  // 1. The magnifier over the marker, when asked for.
  if (ShowMagnifier) DrawMagnifier(TRectF{R.Left - 30, R.Top, R.Right + 30, R.Bottom}, DI);
  // 2. The platform's style is the square one.
  constexpr Integer kHandleStyleIOS = 1;  // the handle styles: platform, iOS, Windows
  const Byte style = Document->SelectHandleStyle == kHandleStyleIOS ? 1 : 2;
  // 3. The knob shrinks as the surface scale grows.
  const Single scale = surface->Scene.Scale > 0 ? surface->Scene.Scale : 1;
  const Integer size = RoundPx(8 / std::sqrt(static_cast<double>(scale)));
  constexpr Cardinal kMarkerColor = 0xA09090FEu;
  DrawSizeHandle(R.Left, R.Bottom + 8, size, kMarkerColor, style);
  // 4. The marker's stem.
  surface->DrawLine(surface->GetPen(kMarkerColor, 2), R.Left, R.Top, R.Left, R.Bottom + 8);
  // 5. The foot in document coordinates, where the selection looks for a marker under the pointer.
  if (Document->Selection) {
    const TPointF foot{R.Left - SurfaceLeft() + RealLeft(), R.Bottom + 8 - SurfaceTop() + RealTop()};
    (IsLeft ? Document->Selection->LeftPoint : Document->Selection->RightPoint) = foot;
  }
}

void TTextElement::DrawMagnifier(const TRectF& R, const THtDrawInfo& DI) {
  THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  if (!surface || !Document->CanvasClass()) return;
  // 1. The loupe: twice the size of the line, above it.
  const Single w = R.Right - R.Left, h = R.Bottom - R.Top;
  const TRectF loupe = RectFromSize(R.Left - w / 2, R.Top - 2 * h - 10, 2 * w, 2 * h);
  // 2. Its frame: white, grey edged, with a shadow.
  const TRectF frame{loupe.Left - 3, loupe.Top - 3, loupe.Right + 3, loupe.Bottom + 3};
  std::unique_ptr<THtPath> path = Document->CanvasClass()->PathClass()->Create(false);
  path->AddRoundRect(frame.Left, frame.Top, frame.Right - frame.Left, frame.Bottom - frame.Top, 5, 5);
  surface->FillPath(surface->GetBrush(0xFFFFFFFFu), path.get());
  surface->DrawPath(surface->GetPen(0xFFAAAAAAu, 1), path.get());
  THtShadowProps shadow;
  MakeShadowProps(shadow, frame, 5, true, 3, 3, 4, 0xFF808080u, 255, false);
  surface->DrawShadow(path.get(), shadow);
  // 3. Restored also when painting the line fails.
  struct TRestore {
    THtCanvas* C;
    ~TRestore() { C->RestoreState(); }
  };
  surface->SaveState();
  TRestore restore{surface};
  surface->IntersectClip(path.get());
  // 4. The line of the selection end the marker stands on.
  TDocSelection* sel = Document->Selection.get();
  THtLineBlock* b = nullptr;
  if (sel && LineBlocks) {
    const Integer pos = sel->StartElement() == this ? sel->StartPos : sel->EndPos;
    for (Integer i = 0; i < LineBlocks->Count(); ++i)
      if (LineBlocks->GetBlock(i)->Start <= pos) b = LineBlocks->GetBlock(i);
    if (!b && LineBlocks->Count() > 0) b = LineBlocks->GetBlock(0);
  }
  if (!b) b = FirstRun();
  if (!b) return;
  b = b->LineStart();
  if (!b) return;
  // 5. (X0, R.Top) is drawn at (X0, R.Top - 2h - 5), everything 1.5 times larger.
  const Single x0 = R.Left + 30;
  THtMatrixData m;
  m.Init(1.5f, 0, 0, 1.5f, -0.5f * x0, -0.5f * R.Top - 2 * h - 5);
  surface->MatrixTransform(m, true);
  // 6. Paint that line's blocks enlarged.
  TElement* c = AsElement(Container);
  TFlow* flow = c ? c->SelfFlow.get() : nullptr;
  for (THtLineBlock* k = b; k && k->SameLine(b); k = k->NextBlock())
    if (k->E) k->E->DrawChildAtRun(flow, k, DI);
}

}  // namespace ht
