// Merged text runs: the text blocks of one line that share font, size, layer, shadow and line are painted as one
// string, as a prepared text object with per-range styles and colours on canvases with text layouts, or as one
// DrawString otherwise. One canvas call per run of uniform text is what keeps a chat frame cheap.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/element_layout_helpers.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/paint_walk.h"
#include "layout/text_element.h"

namespace ht {

namespace {

Boolean Declares(TBaseElementStyle* S, TCSSProperty P) { return S && S->PropertySet[static_cast<size_t>(P)]; }

Boolean HasDecoration(THtFontStyles S) { return S.Contains(hfsUnderline) || S.Contains(hfsStrikeOut); }

// The same computed font: size and family.
Boolean SameFont(TBaseElementStyle* A, TBaseElementStyle* B) {
  return A->IntFontSize == B->IntFontSize && A->FontFamily() == B->FontFamily();
}

Boolean PlainText(const THtLineBlock* B, THtTextRunFlags Mask) { return (B->Flags * Mask) == THtTextRunFlags{trfText}; }

// A text block of the merged string and where its characters stand in it (1-based).
struct TMergedPart {
  THtLineBlock* Block;
  Integer First;
  Integer Length;
};

}  // namespace

void DrawTextRuns(TFlowPaint& P) {
  THtLineBlock* b0 = P.Block;
  TTextElement* e0 = b0 ? AsTextElement(b0->E) : nullptr;
  TBaseElementStyle* painterStyle = P.E->BaseStyle();
  THtDocument* doc = P.E->Document;
  TBaseElementStyle* s0 = e0 ? e0->BaseStyle() : nullptr;
  if (!e0 || !s0 || !painterStyle || !doc || !P.Surface) return;
  THtCanvas& surface = *P.Surface;
  const Single opacity = painterStyle->CalculatedOpacity;
  // 1. The walk before the pass may have skipped the text elements: their selection ranges are made here.
  e0->TTextElement::BeforePaint();
  // Text under an override is framed by the override's marks (added in front here, closed after the run).
  const Boolean overridden = b0->Flags.Contains(trfBidiOverride);
  String text = overridden ? String(1, b0->Bidi == bdRTL ? u'\u202E' : u'\u202D') : String();
  const size_t framed = text.size();
  text += b0->DisplayText();
  e0->ApplyFont(opacity, true);
  TRectF tr = b0->R();
  std::vector<TMergedPart> parts{
      {b0, static_cast<Integer>(framed) + 1, static_cast<Integer>(text.size() - framed)}};
  // The run's extent so far: a block joins it only where it continues the run on the line (in the run's direction),
  // since blocks that follow each other in the text need not stand side by side once levels reorder them.
  const Boolean rtl0 = b0->Bidi == bdRTL;
  Single runLeft = b0->Left, runRight = b0->Left + b0->LogicalWidth;
  // 2. The first failing test ends the merge.
  THtLineBlock* last = b0;
  THtLineBlock* lastText = b0;
  THtTextRunFlags mask = P.MergeMask;
  const Boolean noShadow0 = s0->NoTextShadow();
  for (THtLineBlock* n = last->NextBlock(); n; n = last->NextBlock()) {
    // 2.1. Only text and inline boxes' start and end marks merge.
    const Boolean isText = n->Flags.Contains(trfText);
    const Boolean marker = n->Flags.Contains(trfInlineStart) || n->Flags.Contains(trfInlineEnd);
    if (!isText && !marker) break;
    // 2.2. Not across a change of direction or override, nor to a block that does not continue the run.
    if (n->Bidi != b0->Bidi && (n->Bidi == bdRTL || b0->Bidi == bdRTL)) break;
    if (isText && n->Flags.Contains(trfBidiOverride) != overridden) break;
    if (n->InFlow() && n->LogicalWidth > 0 && !n->Flags.Contains(trfHidden)) {
      if (rtl0 ? std::abs(n->Left + n->LogicalWidth - runLeft) > 0.5f : std::abs(n->Left - runRight) > 0.5f) break;
    }
    // 2.3. Not across lines, vertical alignments, tabs or the end of the printed blocks.
    if (n->Line != b0->Line || n->VAlign != b0->VAlign || n->Flags.Contains(trfTab) || b0->Flags.Contains(trfTab) ||
        n == P.Flow->LastBlocktoPrint)
      break;
    TElement* ne = n->E;
    TBaseElementStyle* ns = ne ? ne->BaseStyle() : nullptr;
    if (!ns) break;
    // 2.4. Not into another element with another shadow or layer.
    if (ne != last->E && (ns->NoTextShadow() != noShadow0 || ns->ZIndex != s0->ZIndex)) break;
    // 2.5 Blanks of justified text keep their own width: they never merge with their neighbours.
    if (isText) {
      if (last->E && Declares(last->E->BaseStyle(), cspWordSpacing)) mask = THtTextRunFlags{trfText, trfSpace, trfBlank};
      if (!PlainText(n, mask)) break;
      if (ne != last->E && !SameFont(ns, s0)) break;
      if (lastText->Flags.Contains(trfText) && !PlainText(lastText, mask)) break;
    }
    // 2.6. Text of another font ends the run.
    if (isText && !n->Flags.Contains(trfHidden)) {
      if (!SameFont(ns, s0)) break;
      if (n->LogicalWidth > 0) {
        const String t = n->DisplayText();
        if (TTextElement* te = AsTextElement(ne); te && te != last->E) te->TTextElement::BeforePaint();
        parts.push_back({n, static_cast<Integer>(text.size()) + 1, static_cast<Integer>(t.size())});
        text += t;
      }
    } else if (marker && !isText && n->LogicalWidth != 0) {
      break;
    }
    // 2.7. Without prepared text layouts only text merges.
    if (!P.TextLayouts && !isText) break;
    // 2.8 An inline element's background and border lie under the merged text.
    if (n->Flags.Contains(trfInlineStart)) ne->DrawChildAtRun(P.Flow, n, P.DI);
    if (n->InFlow() && n->LogicalWidth > 0 && !n->Flags.Contains(trfHidden)) {
      if (rtl0)
        runLeft = n->Left;
      else
        runRight = n->Left + n->LogicalWidth;
    }
    last = n;
    if (isText) lastText = n;
  }
  // The pass goes on after the last block merged (an inline start painted above is not painted again).
  P.Block = last;
  // 3. Carriage returns, line feeds and tabs paint as blanks (collapsed white space keeps the character it was
  // collapsed to, and layout measured a blank); a hyphen ends a hyphenated run.
  for (Char& c : text)
    if (c == 13 || c == 10 || c == 9) c = 32;
  if (last->Flags.Contains(trfHyphen)) text += u'-';
  const Boolean blankText = IsBlank(StringView(text).substr(framed));
  if (overridden) text += u'\u202C';
  // 4. The run ends at its last visible text; ellipsis text stops at the container's edge.
  while (lastText != b0 && (lastText->Flags.Contains(trfHidden) || !lastText->Flags.Contains(trfText)))
    lastText = lastText->PreviousBlock();
  tr.Right = std::max(tr.Right, lastText->R().Right);
  // A right-to-left run starts with its rightmost word: the string spans every visible word of it.
  if (b0->Bidi == bdRTL)
    for (const TMergedPart& k : parts)
      if (!k.Block->Flags.Contains(trfHidden)) {
        const TRectF r = k.Block->R();
        tr.Left = std::min(tr.Left, r.Left);
        tr.Right = std::max(tr.Right, r.Right);
      }
  const Boolean ellipsis = painterStyle->TextOverflow() == toEllipsis;
  if (ellipsis)
    if (TStyledHTMLNode* c = P.E->Container) tr.Right = std::min(tr.Right, c->InnerRect().Right - c->InnerRect().Left);
  // 5. Nothing outside the view.
  const Single ox = P.Flow->CurX, oy = P.Flow->CurY;
  if (!P.E->RectInView(Shifted(tr, ox, oy))) return;
  // 6. Blank text without decoration paints nothing.
  Boolean paint = !blankText || HasDecoration(s0->CalculatedTextStyle);
  if (text.empty()) return;
  const Integer length = static_cast<Integer>(text.size());
  // 7. A prepared text layout when the canvas makes them.
  std::unique_ptr<THtTextObject> t;
  if (P.TextLayouts) {
    t = surface.CreateTextObject(text, e0->Font, e0->TextStyle.Record(), tr, 1, length);
    if (t) {
      t->Ellipsis = s0->TextOverflow() == toEllipsis;
      if (!s0->NoTextShadow()) {
        TElementShadow sh = s0->TextShadow();
        t->Shadow = true;
        t->ShadowX = sh.X.ToPixels();
        t->ShadowY = sh.Y.ToPixels();
        t->ShadowColor = sh.Color;
      }
    }
  }
  // 8. The run in the flow's coordinates.
  tr = Shifted(tr, ox, oy);
  // 8.1. Highlighted words under the run.
  if (!doc->HighlightText().empty())
    for (const TMergedPart& k : parts)
      if (TTextElement* f = AsTextElement(k.Block->E)) {
        f->ApplyFont(opacity, true);
        f->DrawHighlight(k.Block, Shifted(k.Block->R(), ox, oy), P.Flow);
      }
  // 8.2. Ellipsis text stops at the viewport's edge.
  if (ellipsis)
    if (const TRectF* v = doc->ViewportRect()) tr.Right = std::min(tr.Right, v->Right - v->Left);
  // 8.3. The selected part of the run.
  Integer selFirst = 0, selLast = -1;  // the selected range within text
  TRectF s{-1, 0, -1, 0};
  const THtCanvasClass cls = doc->CanvasClass();
  const Single scale = surface.Scene.Scale;
  for (const TMergedPart& k : parts) {
    TTextElement* f = AsTextElement(k.Block->E);
    TBaseElementStyle* fs = f ? f->BaseStyle() : nullptr;
    if (!fs) continue;
    f->ApplyFont(opacity, true);
    if (t) {
      const Boolean decorated = HasDecoration(fs->CalculatedTextStyle);
      if (fs->CalculatedTextStyle != s0->CalculatedTextStyle || decorated) {
        t->SetStyle(fs->CalculatedTextStyle, k.First, k.Length, f->TextStyle.DecorationColor, fs->TextDecorationStyle());
        if (decorated) paint = true;
      }
      if (f->TextStyle.Color != e0->TextStyle.Color && !doc->DefaultColorOnly)
        t->SetColor(f->TextStyle.Color, k.First, k.Length);
    }
    const Integer kStart = k.Block->Start, kEnd = k.Block->Start + k.Block->Count - 1;
    if (f->TextFlags.Contains(tfInSelection) && f->SelStart <= kEnd && f->SelEnd >= kStart && !doc->HideSelection) {
      const Integer a = k.First + std::max(f->SelStart, kStart) - kStart;
      const Integer b = k.First + std::min(f->SelEnd, kEnd) - kStart;
      selFirst = selLast < selFirst ? a : std::min(selFirst, a);
      selLast = std::max(selLast, b);
      if (doc->BlendedSelection) {
        const Single left = k.Block->Left;
        if (s.Left < 0)
          s.Left = left + (f->SelStart > kStart && cls
                               ? cls->MeasureString(f->Text, f->Font, f->TextStyle.Record(), scale, kStart, f->SelStart - kStart)
                               : 0);
        if (f->SelEnd < kEnd)
          s.Right = left + (cls ? cls->MeasureString(f->Text, f->Font, f->TextStyle.Record(), scale, kStart,
                                                     f->SelEnd - kStart + 1)
                                : 0);
        else
          s.Right = left + k.Block->LogicalWidth;
      } else {
        f->DrawSelection(k.Block, P.Flow, Shifted(k.Block->R(), ox, oy));
      }
    }
    if (Overlined(fs)) DrawOverline(surface, Shifted(k.Block->R(), ox, oy), f->Font, f->TextStyle.Record());
    if (doc->SpellChecking) {
      const TRectF kr = Shifted(k.Block->R(), ox, oy);
      f->DrawSpellMarks(k.Block, kr, kr.Bottom - kr.Top);
    }
  }
  // 9. A canvas that reports text layouts but makes no text object gets the plain string.
  if (!t) {
    if (paint) {
      e0->TextStyle.RTL = b0->Bidi == bdRTL;
      surface.DrawString(text, tr, e0->Font, e0->TextStyle.Record(), 1, length);
    }
    if (!s0->NoTextShadow()) {
      TElementShadow sh = s0->TextShadow();
      surface.DrawTextShadow(text, tr, e0->TextStyle.Record(), e0->Font, sh.X.ToPixels(), sh.Y.ToPixels(), sh.Blur.ToPixels(),
                             sh.Color);
    }
    return;
  }
  if (paint && surface.DocumentRectInView(tr)) surface.DrawTextObject(t.get(), tr, e0->Font);
  if (selLast >= selFirst && doc->BlendedSelection && s.Left >= 0) {
    s.Top = tr.Top;
    s.Bottom = tr.Bottom;
    if (s.Right < 0) s.Right = tr.Right - ox;
    doc->AddSelectionRect(Shifted(s, ox, 0));
  }
}

}  // namespace ht
