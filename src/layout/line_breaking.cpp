// Line breaking: the block chain of a flow becomes lines. One scan over the blocks decides where each line ends
// (forced breaks, break opportunities, word splitting and hyphenation, floats, tab stops, page and column breaks)
// and lays out the boxes it meets (inline boxes, floats, absolutely positioned boxes); each finished line then
// gets its bidirectional runs, justification, tab stops, height and baseline, the placement of a block box beside
// the floats, its horizontal alignment and the vertical alignment of every block.
//
// Every line takes at least its first block (break and word candidates are only collected from a line's second
// block on, and a line end that would fall before the line's first block is held at it), so a block that cannot be
// split leaves the line overfull instead of looping. Each block is scanned once per line it lies on; floats beside
// an overfull line resume the scan where it stopped.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/hyphenation.h"
#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "css/css_block_floats.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/bidi_levels.h"
#include "layout/break_runs.h"
#include "layout/element.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

Boolean Wraps(TWhiteSpace W) { return W == wsNormal || W == wsPreLine || W == wsPreWrap; }

Boolean IsBlockLevel(TDisplayStyle D) {
  return D == dsBlock || D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsListItem || D == dsFlex;
}

// The base style is read in place: the line loops ask for it several times per block, and the element's typed
// accessor is a call.
TBaseElementStyle* StyleOf(const THtLineBlock* B) { return B && B->E ? B->E->BaseStyle() : nullptr; }

TDisplayStyle DisplayOf(const THtLineBlock* B) {
  TBaseElementStyle* s = StyleOf(B);
  return s ? s->Display() : dsInline;
}

TCSSWordBreak WordBreakOf(const THtLineBlock* B) {
  TBaseElementStyle* s = StyleOf(B);
  return s ? s->CalculatedWordBreak : wbNormal;
}

Single Width(const THtLineBlock* B) { return B ? B->LogicalWidth : 0; }

Boolean IsMarker(const THtLineBlock* B) { return B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd); }

// The font of a block's text element, or of its element's style.
THtFont* FontOf(TElement* E) {
  if (TTextElement* t = AsTextElement(E); t && t->Font) return t->Font;
  if (TElementStyle* s = E ? E->Style() : nullptr) return s->GetFont();
  return nullptr;
}

Single SpaceWidthOf(TElement* E) {
  THtFont* f = FontOf(E);
  return f ? f->SpaceWidth : 0;
}

Single LetterSpacingOf(TElement* E) {
  TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
  if (!s) return 0;
  TMeasure m = s->LetterSpacing();
  return m.GetAuto() ? 0 : m.ToPixels();
}

// The line-height is declared (not auto and not initial).
Boolean LineHeightSet(const TMeasure& M) { return M.Flags.Contains(mfNotAuto) && !M.Flags.Contains(mfInitial); }

// The owner's text-align and line-height, read once per run of the line breaker instead of at every line: a flow of
// many short lines (a chat) paid two inherited lookups per line. Runs nest (an inline box breaks its own lines), so
// each run keeps the one it interrupts.
struct TOwnerLineStyle {
  const TBaseElementStyle* OS = nullptr;
  THAlign Align = thLeft;
  TMeasure LineHeight;
  TOwnerLineStyle* Outer = nullptr;
};
thread_local TOwnerLineStyle* tOwnerLineStyle = nullptr;

THAlign OwnerTextAlign(TBaseElementStyle* OS) {
  const TOwnerLineStyle* k = tOwnerLineStyle;
  return k && k->OS == OS ? k->Align : OS->TextAlign();
}

}  // namespace

TMeasure OwnerLineHeight(TBaseElementStyle* OS) {
  const TOwnerLineStyle* k = tOwnerLineStyle;
  return k && k->OS == OS ? k->LineHeight : OS->LineHeight();
}

namespace {

// Every line of inline content starts with a zero-width box in the owner's own font and line height: a line of
// smaller text (a <font size=2> in a cell, a <small> line) is still as tall as the owner's line height, and its
// baseline stands where the owner's font puts it. The box's ascent and descent, each with half of its leading, so
// that it adds no leading to the line; False when the owner has no font.
Boolean OwnerStrut(TElement* O, TBaseElementStyle* OS, Single& Ascent, Single& Descent) {
  // The document's own flow holds its root, which is no text on a line (an SVG picture's svg element is as tall as
  // it says).
  if (O == O->Document) return false;
  // The owner's first text child holds its font when it was taken this pass; else the style is asked.
  THtFont* f = nullptr;
  if (TTextElement* t = O->Count() > 0 ? AsTextElement(O->GetNode(0)) : nullptr;
      t && t->Font && !t->TextFlags.Contains(tfFontChanged) && !t->TextFlags.Contains(tfRelativeFont))
    f = t->Font;
  else
    f = FontOf(O);
  if (!f || !(f->LineHeight > 0) || !std::isfinite(f->LineHeight) || !std::isfinite(f->Ascent)) return false;
  Single Height = f->LineHeight;
  TMeasure LH = OwnerLineHeight(OS);
  if (LineHeightSet(LH)) {
    const Single h = LH.MUnit() == muNone ? LH.Value() * OS->IntFontSize : LH.ToPixels();
    if (!(h >= 0) || !std::isfinite(h)) return false;
    Height = h;
  }
  const Single Half = (Height - f->LineHeight) / 2;
  Ascent = f->Ascent + Half;
  Descent = f->LineHeight - f->Ascent + Half;
  return true;
}

// The line is at least as tall as the owner's strut above and below its baseline; the strut is asked for at the
// first line that needs it and kept for the rest of the run.
void TakeStrut(TElement* O, TBaseElementStyle* OS, THtLineStrut& St, THtLineSize& S) {
  if (St.State < 0) St.State = OwnerStrut(O, OS, St.Ascent, St.Descent) ? 1 : 0;
  if (St.State != 1) return;
  S.Ascent = std::max(S.Ascent, St.Ascent);
  S.Descent = std::max(S.Descent, St.Descent);
}

// Clears efCompletelyDrawn on E and its ancestors.
void ClearCompletelyDrawn(TElement* E) { E->SetFlag(efCompletelyDrawn, false, true, false); }

}  // namespace

// ---- One run of line breaking ---------------------------------------------------------------------------------

class TLineBreaker {
 public:
  explicit TLineBreaker(TFlow& AFlow) : F(AFlow), O(AFlow.Owner) {}
  Boolean Run();

 private:
  enum class TScan { LineEnds, Stop };

  TFlow& F;
  TElement* O;
  TBaseElementStyle* OS = nullptr;
  THtDocument* Doc = nullptr;
  Boolean Paged = false;
  Boolean Result = false;

  Integer Avail = 0;
  Single FloatLeft = 0, FloatRight = 0;
  THtLineSize Size;
  THtLineBlock* LineFirst = nullptr;
  THtLineBlock* Cur = nullptr;
  Boolean LineEnded = false;
  THtLineBlock* BreakCand = nullptr;
  THtLineBlock* WordCand = nullptr;
  THtLineBlock* Prev = nullptr;
  TElement* LineElement = nullptr;
  Boolean HasContent = false, HasNestedFlow = false, HasRTL = false;
  Single LastFloatTop = 0;
  Single LastTabEnd = -1;
  THtLanguage* Language = nullptr;
  Integer Columns = 1;
  Integer ColumnGap = 0;
  Integer ColumnIndex = 0;
  Boolean PageHadContent = false, MayBreak = false;
  Integer PageLimit = 0;
  THtLineStrut Strut;
  // The owner's writing mode, read once per run: every line asks for its room.
  TCSSWritingMode Mode = wmHorizontalTB;

  Boolean OwnerWraps() const { return OS && Wraps(OS->WhiteSpace); }
  Boolean DeclaresTabs() const { return OS && (OS->TabStops() || OS->OwnProp(cspTabInterval)); }
  Boolean InFixed() { return O->InFixedContainer(); }
  Boolean AvoidBreakInside() const { return OS && OS->PageBreakInside() == pbAvoid; }

  void SetUp(THtLineBlock* First);
  void RestoreSpaceWidths(THtLineBlock* First);
  void BeginLine();
  void UpdateAvailableWidth(Boolean WithFloats);
  TScan Scan(THtLineBlock* From);
  // The steps of the scan for one block; each answers whether the line ended (Cur set).
  Boolean PageBreakBefore(THtLineBlock* B, TScan& St);
  Boolean BlockBox(THtLineBlock* B);
  Boolean Float(THtLineBlock* B, TScan& St);
  void OtherOutOfFlow(THtLineBlock* B);
  Boolean ForcedBreak(THtLineBlock* B);
  void NoteBreakOpportunity(THtLineBlock* B);
  Boolean InlineBox(THtLineBlock* B);
  Boolean Overflow(THtLineBlock* B);
  void AdvanceToTabStop(THtLineBlock* B);
  Boolean Accept(THtLineBlock* B, TScan& St);
  Boolean BreakAfter(THtLineBlock* B);
  // Where the line ends when it did not end by itself; True when the scan resumes at Cur on the same line.
  Boolean EndLine();
  void SplitWord();
  void HyphenateBlock(THtLineBlock* B);
  void HangTrailingBlanks();
  void HangBlanksFrom();
  // Paged: True when the line is placed, False when CalcLines ends here.
  Boolean PageLimitAllows();
  void UpdateFloatExtent(THtLineBlock* B);
  void Finish();
  // The line holds something: it is at least as tall as the owner's strut, also while floats are fitted beside it.
  void AddStrut() { TakeStrut(O, OS, Strut, Size); }
  void StepBack() {
    Cur = Cur ? Cur->PreviousBlock() : nullptr;
  }
};

void TLineBreaker::SetUp(THtLineBlock* First) {
  Mode = OS->WritingMode();
  ColumnIndex = 0;
  F.ContentHeight = 0;
  if (Paged) PageHadContent = MayBreak = Doc->PageHasContent;
  F.ContentRect = TRectF{400000, 400000, -400000, -400000};
  F.ContentRect.Left = std::min(F.ContentRect.Left, F.CurX);
  Columns = std::max(1, O->ColumnCount());
  if (Columns > 1) {
    TMeasure gap = OS->ColumnGap();
    ColumnGap = gap.GetAuto() ? RoundPx(OS->IntFontSize) : RoundPx(LengthPx(gap, O->InnerWidth));
  }
  LineFirst = First;
  BeginLine();
  if (OS->CalculatedWordBreak == wbHyphens) Language = THtLanguage::GetLanguage(O->Lang());
  if (OwnerTextAlign(OS) == thJustify) RestoreSpaceWidths(First);
}

void TLineBreaker::RestoreSpaceWidths(THtLineBlock* First) {
  // Justification stretched the spaces last pass: they get their natural widths back before breaking.
  for (THtLineBlock* b = First; b; b = b->NextBlock()) {
    if (b->Flags.Contains(trfSpace)) {
      const Single sw = SpaceWidthOf(b->E) + LetterSpacingOf(b->E);
      if (b->Flags.Contains(trfTab))
        b->LogicalWidth = static_cast<Single>(b->Count) * 24;
      else if (b->Flags.Contains(trfBlank) &&
               (OS->WhiteSpace == wsNormal || OS->WhiteSpace == wsNowrap || OS->WhiteSpace == wsPreLine))
        b->LogicalWidth = sw;
      else
        b->LogicalWidth = sw * static_cast<Single>(b->Count);
    }
    if (b == F.LastBlock) break;
  }
}

void TLineBreaker::BeginLine() {
  *F.CurrentLine() = THtLineInfo();
  HasContent = HasNestedFlow = HasRTL = false;
  Size = THtLineSize();
  UpdateAvailableWidth(true);
  LineElement = nullptr;
}

void TLineBreaker::UpdateAvailableWidth(Boolean WithFloats) {
  Integer f = 0;
  FloatLeft = FloatRight = 0;
  const Boolean Horizontal = Mode == wmHorizontalTB;
  const Single inner = Horizontal ? O->InnerWidth : O->InnerHeight;
  if (WithFloats)
    if (TBlockFloats* fm = O->ExistingFloatMap()) {
      const Single free = fm->FreeWidth(F.CurY, Size.MarginHeight(), FloatLeft, FloatRight);
      f = RoundPx(inner - free);
    }
  Integer w = RoundPx(inner);
  // Gaps of a hostile message can sum past the integer range; in 64 bits they cannot (both factors fit in 31 bits).
  if (Columns > 1)
    w = static_cast<Integer>(
        std::clamp<Int64>((Int64(w) - Int64(Columns - 1) * ColumnGap) / Columns, -(Int64(1) << 30), Int64(1) << 30));
  Avail = std::max(0, w - f);
}

Boolean TLineBreaker::PageBreakBefore(THtLineBlock* B, TScan& St) {
  if (!Paged || B->IsText() || !B->E || !StyleOf(B)) return false;
  if (StyleOf(B)->PageBreakBefore() != pbAlways || B->E->Flags.Contains(efPBBeforeProcessed)) return false;
  B->E->Flags.Include(efPBBeforeProcessed);
  ++Doc->PageBreakCount;
  if (!Doc->PageHasContent) return false;
  LineEnded = true;
  ClearCompletelyDrawn(O);
  if (B == LineFirst) {
    F.LastBlocktoPrint = B;
    St = TScan::Stop;
    return true;
  }
  Cur = B->PreviousBlock();
  F.LastBlocktoPrint = Cur;
  return true;
}

Boolean TLineBreaker::BlockBox(THtLineBlock* B) {
  if (HasContent && B != LineFirst) {
    // The block ends the line where it stands: going back to the last break opportunity would leave the inline
    // content before it on a line of its own.
    LineEnded = true;
    Cur = B->PreviousBlock();
    return true;
  }
  THtLineInfo& L = *F.CurrentLine();
  L.FirstBox = B;
  L.IsBlock = true;
  HasNestedFlow = B->E && B->E->SelfFlow != nullptr;
  LineEnded = true;
  Cur = B;
  return true;
}

Boolean TLineBreaker::Float(THtLineBlock* B, TScan& St) {
  TElement* E = B->E;
  B->Top = std::max(F.CurY, LastFloatTop);
  E->OffsetRects(B->Left - E->OuterRect.Left, B->Top - E->OuterRect.Top);
  const Boolean HadContent = Doc && Doc->PageHasContent;
  if (E->CalcLayout()) Result = true;
  F.MarkProcessed(B);
  if (Width(B) > static_cast<Single>(Avail) - F.CurX) B->Top = std::max(B->Top, F.CurY + Size.MarginHeight());
  E->OffsetRects(0, B->Top - E->OuterRect.Top);
  E->PositionBox(&F);
  if (Paged && E->SurfaceTop() + E->OuterRect.Bottom > Doc->PageBottom() && E->CalcHeight() < Doc->PageHeightPixels / 2 &&
      !InFixed() && HadContent) {
    B->Flags.Exclude(trfProcessed);
    E->BeforeCalcLayout();
    ClearCompletelyDrawn(O);
    if (B == LineFirst || !B->PreviousBlock()) {
      Result = false;
      F.LastBlocktoPrint = LineFirst;
      St = TScan::Stop;
      return true;
    }
    Cur = B->PreviousBlock();
    return true;
  }
  Single RelTop = 0;
  if (StyleOf(B)->Position() == epRelative)
    RelTop = static_cast<Single>(RoundPx(
        LengthPx(StyleOf(B)->Top(), E->Container ? E->Container->InnerHeight : 0)));
  LastFloatTop = std::max(LastFloatTop, B->Top - RelTop);
  UpdateFloatExtent(B);
  UpdateAvailableWidth(true);
  if (F.CurX > static_cast<Single>(Avail) && OwnerWraps() && (BreakCand || WordCand)) {
    Cur = B;
    return true;
  }
  return false;
}

void TLineBreaker::OtherOutOfFlow(THtLineBlock* B) {
  TBaseElementStyle* s = StyleOf(B);
  if (s && s->Position() == epAbsolute) {
    B->Top = F.CurY + F.CurrentLine()->Height;
    B->Left = 0;
    B->E->AddContainerOffset(B->Left, B->Top);
  } else {
    B->Top = F.CurY;
    B->Left = F.CurX;
  }
}

Boolean TLineBreaker::ForcedBreak(THtLineBlock* B) {
  LineEnded = true;
  Cur = B;
  // An empty line takes the height of its break.
  if (!HasContent && B->E != LineElement && F.UpdateLineSize(*F.CurrentLine(), B, Size)) AddStrut();
  return true;
}

void TLineBreaker::NoteBreakOpportunity(THtLineBlock* B) {
  const TCSSWordBreak wb = WordBreakOf(B);
  const Boolean Splittable =
      (wb == wbBreakAll || wb == wbHyphens) && B->IsText() && (wb == wbBreakAll || B->Count > 3);
  // The rest of a word split on the line before starts this line: it may be split again where it overflows.
  if (B == LineFirst) {
    if (Splittable) WordCand = B;
    return;
  }
  THtLineBlock* p = B->PreviousBlock();
  if (!p) return;
  if (((p->Flags.Contains(trfBreakAfter) && p->WhiteSpace() != wsNowrap) || B->CanBreakBefore()) &&
      !p->Flags.Contains(trfProhibitRightBreak) && !B->Flags.Contains(trfProhibitLeftBreak))
    BreakCand = p;
  if (Splittable) {
    WordCand = B;
    BreakCand = nullptr;
  }
}

Boolean TLineBreaker::InlineBox(THtLineBlock* B) {
  TElement* E = B->E;
  B->Left = F.CurX;
  B->Top = F.CurY;
  E->OffsetRects(B->Left - E->OuterRect.Left, B->Top - E->OuterRect.Top);
  const Single DocWidth = Doc ? Doc->ContentWidth : 0;
  if (E->CalcLayout()) Result = true;
  F.MarkProcessed(B);
  if (F.CurX + Width(B) - 0.5f > static_cast<Single>(Avail) && OwnerWraps() && (BreakCand || WordCand)) {
    Cur = B->PreviousBlock();
    if (Doc) Doc->ContentWidth = DocWidth;
    return true;
  }
  if (E->SelfFlow) HasNestedFlow = true;
  return false;
}

Boolean TLineBreaker::Overflow(THtLineBlock* B) {
  const TCSSWordBreak wb = WordBreakOf(B);
  if (!(F.CurX + Width(B) - 0.5f > static_cast<Single>(Avail) && OwnerWraps() &&
        (BreakCand || WordCand || wb == wbBreakWord)))
    return false;
  if ((wb != wbBreakWord && wb != wbBreakAll && wb != wbHyphens) || BreakCand) {
    Cur = B->PreviousBlock();
    F.CurX -= Width(Cur);
  } else {
    if (B->E != LineElement && F.UpdateLineSize(*F.CurrentLine(), B, Size)) AddStrut();
    Cur = B;
  }
  return true;
}

// Tabs the white space keeps move to the next stop, every eight blanks from the content edge; without declared stops
// a run of them was one blank wide per tab.
void TLineBreaker::AdvanceToTabStop(THtLineBlock* B) {
  const TTextElement* T = AsTextElement(B->E);
  const TWhiteSpace ws = T ? T->WhiteSpace() : wsNormal;
  if (ws == wsPre || ws == wsPreWrap) B->LogicalWidth = T->TabAdvance(F.CurX, B->Count);
}

Boolean TLineBreaker::Accept(THtLineBlock* B, TScan& St) {
  F.CurX += Width(B);
  if (!IsMarker(B)) HasContent = true;
  const THtLineSize Saved = Size;
  // Most blocks continue the element before them and leave the metrics as they were: their line's height is not
  // compared again.
  Boolean Measured = true;
  if (B->E != LineElement && F.UpdateLineSize(*F.CurrentLine(), B, Size)) {
    LineElement = B->E;
    AddStrut();
  } else if (IsMarker(B) && B->LogicalWidth != 0) {
    AddStrut();
  } else {
    Measured = false;
  }
  if (Measured && std::abs(Size.MarginHeight() - Saved.MarginHeight()) > 1) {
    if (Paged && StyleOf(B) && StyleOf(B)->PageBreakInside() == pbAvoid &&
        O->SurfaceTop() + O->InnerRect().Top + F.CurY + B->YSize() > Doc->PageBottom() &&
        B->YSize() < Doc->PageHeightPixels / 2 && !InFixed() && MayBreak) {
      ClearCompletelyDrawn(O);
      if (B == LineFirst || !B->PreviousBlock()) {
        Result = false;
        F.LastBlocktoPrint = LineFirst;
        St = TScan::Stop;
        return true;
      }
      Cur = B->PreviousBlock();
      return true;
    }
    if (O->ExistingFloatMap()) UpdateAvailableWidth(true);
    if (F.CurX - 0.5f > static_cast<Single>(Avail) && OwnerWraps() && BreakCand) {
      // The taller line meets other floats and no longer fits: it ends before this block.
      F.CurX -= Width(B);
      Cur = B->PreviousBlock();
      Size = Saved;
      UpdateAvailableWidth(true);
      return true;
    }
  }
  Prev = B;
  if (B->Bidi == bdRTL) HasRTL = true;
  return false;
}

Boolean TLineBreaker::BreakAfter(THtLineBlock* B) {
  TBaseElementStyle* s = StyleOf(B);
  if (!s) return false;
  if (Paged && !B->IsText() && s->PageBreakAfter() == pbAlways && !B->E->Flags.Contains(efPBAfterProcessed)) {
    Cur = B;
    LineEnded = true;
    return true;
  }
  if (s->BreakAfter() == cbaColumn) {
    Cur = B;
    LineEnded = true;
    return true;
  }
  return false;
}

TLineBreaker::TScan TLineBreaker::Scan(THtLineBlock* From) {
  TScan St = TScan::LineEnds;
  for (THtLineBlock* B = From; B; B = B->NextBlock()) {
    Boolean Ended = false;
    if (!B->IsText() && PageBreakBefore(B, St)) return St;
    const Boolean OutOfFlow = B->Flags.Contains(trfOutofFlow);
    TBaseElementStyle* s = StyleOf(B);
    if (B->Flags.Contains(trfBlock) && !OutOfFlow) {
      BlockBox(B);
      return St;
    }
    if (OutOfFlow && s && (s->Float() == fLeft || s->Float() == fRight)) {
      if (!B->Flags.Contains(trfProcessed)) Ended = Float(B, St);
      if (St == TScan::Stop) return St;
    } else if (OutOfFlow) {
      OtherOutOfFlow(B);
    } else if (B->IsLineBreak()) {
      ForcedBreak(B);
      return St;
    } else {
      NoteBreakOpportunity(B);
      if (!B->IsText() && !B->Flags.Contains(trfProcessed) &&
          (IsInlineBoxDisplay(DisplayOf(B)) || DisplayOf(B) == dsTableCell))
        Ended = InlineBox(B);
      if (!Ended) {
        if (B->Flags.Contains(trfTab) && DeclaresTabs()) {
          if (F.CurX == LastTabEnd) F.CurX += 2;
          const Single w = Width(B);
          if (F.Line == 0)
            F.CurX = F.CustomTabStop(B, F.LastBlock, F.CurX - static_cast<Single>(F.TextIndent)) - w +
                     static_cast<Single>(F.TextIndent);
          else
            F.CurX = F.CustomTabStop(B, F.LastBlock, F.CurX) - w;
          LastTabEnd = F.CurX + w;
        } else {
          if (B->Flags.Contains(trfTab)) AdvanceToTabStop(B);
          Ended = Overflow(B);
        }
      }
      if (!Ended) {
        Ended = Accept(B, St);
        if (St == TScan::Stop) return St;
      }
    }
    if (Ended) return St;
    if (BreakAfter(B)) return St;
    if (B == F.LastBlock) break;
  }
  Cur = F.LastBlock;
  LineEnded = true;
  return St;
}

Boolean TLineBreaker::EndLine() {
  if (!Cur) return false;
  // Floats beside an overfull line: the line moves down to where it fits, and the scan goes on.
  if (F.CurX + Width(Cur) - 0.5f > static_cast<Single>(Avail) && (FloatLeft > 0 || FloatRight > 0)) {
    Single lw = 0, rw = 0;
    const Single y = O->FloatMap().FitTop(F.CurX + Width(Cur), F.CurY, Size.MarginHeight(), Cur->E, lw, rw,
                                          false, false);
    if (y > F.CurY && Cur != F.LastBlock && Cur->NextBlock()) {
      F.CurY = y;
      UpdateAvailableWidth(true);
      Cur = Cur->NextBlock();
      return true;
    }
    return false;
  }
  const TCSSWordBreak wb = WordBreakOf(Cur);
  if (wb == wbBreakWord || wb == wbBreakAll || wb == wbHyphens) {
    SplitWord();
    return false;
  }
  if (Cur != F.LastBlock && BreakCand) Cur = BreakCand;
  return false;
}

void TLineBreaker::SplitWord() {
  if (BreakCand) {
    Cur = BreakCand;
    return;
  }
  if (!WordCand && Cur->IsText()) WordCand = Cur;
  if (!WordCand) return;
  // Back to the word candidate.
  while (Cur && Cur != WordCand && Cur != LineFirst) {
    Cur = Cur->PreviousBlock();
    if (Cur) F.CurX -= Width(Cur);
  }
  if (!Cur) return;
  THtLineBlock* B = Cur;
  TTextElement* T = AsTextElement(B->E);
  if (T && B->Count >= 2) {
    if (WordBreakOf(B) == wbHyphens && Language) {
      HyphenateBlock(B);
      return;
    }
    THtLineBlock* Second = T->SplitBlock(B, static_cast<Single>(Avail) - F.CurX);
    BreakCand = Second;
    if (Second == B) {
      if (B->PreviousBlock() && B != LineFirst) Cur = B->PreviousBlock();
      return;
    }
    if (B == F.LastBlock) F.LastBlock = Second;
    Cur = B;
    return;
  }
  if (B != LineFirst && B->PreviousBlock()) Cur = B->PreviousBlock();
}

void TLineBreaker::HyphenateBlock(THtLineBlock* B) {
  TTextElement* T = AsTextElement(B->E);
  const String Text = B->Text();
  const TCardinalArray Positions = Language->GetHyphenationPositions(Text);
  if (Positions.empty()) {
    if (B != LineFirst && B->PreviousBlock()) Cur = B->PreviousBlock();
    return;
  }
  const Single Room = static_cast<Single>(Avail) - SpaceWidthOf(B->E);
  for (auto It = Positions.rbegin(); It != Positions.rend(); ++It) {
    const Integer p = static_cast<Integer>(*It);
    if (p < 2) continue;
    if (F.CurX + T->TextWidth(T->Text, B->Start, p - 1) <= Room) {
      THtLineBlock* Second = T->SplitBlockAtChar(B, p - 1);
      if (Second != B) {
        if (B == F.LastBlock) F.LastBlock = Second;
        B->Flags.Include(trfHyphen);
      }
      BreakCand = Second;
      Cur = B;
      return;
    }
  }
  BreakCand = Cur = B->PreviousBlock();
}

void TLineBreaker::HangBlanksFrom() {
  if (!Cur) return;
  const TWhiteSpace ws = OS->WhiteSpace;
  // Blanks that get their width back before the next layout (spaces) are counted for it (TFlow::HungBlanks).
  const auto Hang = [this](THtLineBlock* B) {
    B->LogicalWidth = -std::abs(B->LogicalWidth);
    if (F.HungBlanks >= 0 && B->Flags.Contains(trfSpace)) ++F.HungBlanks;
  };
  if (ws == wsNormal || ws == wsNowrap || ws == wsPreLine) {
    if (!(Cur->Flags.Contains(trfBlank) && !Cur->IsLineBreak())) return;
    Hang(Cur);
    // Following blanks hang at the end of this line too.
    while (Cur != F.LastBlock && Cur->NextBlock() && Cur->NextBlock()->Flags.Contains(trfBlank) &&
           !Cur->NextBlock()->IsLineBreak()) {
      Cur = Cur->NextBlock();
      Hang(Cur);
      Cur->Line = F.Line;
    }
  } else if (Cur->IsLineBreak()) {
    Hang(Cur);
  }
}

void TLineBreaker::HangTrailingBlanks() {
  HangBlanksFrom();
  Boolean Moved = false;
  while (Cur && Cur != F.LastBlock && Cur->NextBlock() && Cur->NextBlock()->Flags.Contains(trfInlineEnd)) {
    Cur = Cur->NextBlock();
    Moved = true;
  }
  if (Moved) HangBlanksFrom();
}

Boolean TLineBreaker::PageLimitAllows() {
  const Single Height = F.CurrentLine()->Height;
  const Single Unrounded = Doc->PageBottom() - O->SurfaceTop() - O->InnerRect().Top;
  PageLimit = RoundPx(Unrounded);
  if (Columns > 1) {
    if (ColumnIndex < Columns - 1 && F.CurY <= Unrounded * static_cast<Single>(ColumnIndex + 1) &&
        F.CurY + Height > Unrounded * static_cast<Single>(ColumnIndex + 1)) {
      ++ColumnIndex;
      F.CurY = Unrounded * static_cast<Single>(ColumnIndex);
    }
    PageLimit *= Columns;
  }
  if (!(F.CurY + Height > static_cast<Single>(PageLimit))) return true;
  if (HasNestedFlow && !AvoidBreakInside()) return true;
  TBaseElementStyle* s = OS;
  const TElementPosition pos = s->Position();
  if (pos == epAbsolute || pos == epFixed || pos == epRunning || s->Float() != fNone || O->IsReplacedElement() ||
      O->InAbsoluteContainer())
    return true;
  ClearCompletelyDrawn(O);
  if (AvoidBreakInside()) {
    if (!MayBreak) return true;
    F.LastBlocktoPrint = F.FirstNonPrintedBlock;
    return false;
  }
  if (!MayBreak && Columns == 1 &&
      Doc->PageBottom() <= O->SurfaceTop() + O->InnerRect().Top + F.CurY + Height)
    return true;
  F.LastBlocktoPrint = LineFirst;
  if (Columns > 1) F.ArrangeColumns();
  return false;
}

void TLineBreaker::UpdateFloatExtent(THtLineBlock* B) {
  TElement* E = B->E;
  TElement* C = AsElement(E->BlockContainer());
  if (!C) return;
  const TRectF CI = C->InnerRect();
  const Single ERealLeft = E->RealLeft(), CRealLeft = C->RealLeft();
  if (StyleOf(B)->Float() == fLeft)
    C->ContentWidth = std::max(C->ContentWidth, ERealLeft + E->OuterRect.Right - CRealLeft - CI.Left);
  else
    C->ContentWidth = std::max(C->ContentWidth, CRealLeft + CI.Right - (ERealLeft + E->OuterRect.Left));
  C->ContentHeight = std::max(C->ContentHeight, E->RealTop() + E->OuterRect.Bottom - C->RealTop() - CI.Top);
  if (C->SelfFlow)
    C->SelfFlow->MinWidth = std::max(
        C->SelfFlow->MinWidth,
        static_cast<Single>(CeilPx(static_cast<Single>(E->MinWidth()) + E->InnerDeltaX() + E->OuterDeltaX())));
}

void TLineBreaker::Finish() {
  if (Columns > 1) F.ArrangeColumns();
  if (Mode != wmHorizontalTB) F.ApplyWritingMode(Mode);
  if (F.Resume) F.Resume->FinishCut = 0;
  // The bottom margin of the last block passes out of the owner: the owner's flow ends that much higher.
  if (F.LineCount() > 0 && (O->SizeFlags & (szHeightFixed | szHeightKnown)) == 0) {
    THtLineInfo& L = F.Lines.back();
    if (L.IsBlock && L.FirstBox && L.FirstBox->E) {
      const Single m = std::min(O->MarginBottom, static_cast<Single>(L.FirstBox->E->CollapseBottomMargin(&F)));
      L.Height -= m;
      F.ContentHeight -= m;
      if (F.Resume) F.Resume->FinishCut = m;
    }
  }
}

namespace {

struct TBreakRun {
  const TFlow* Flow;
  TEmptyLeadLines Lead;
};

// The breakings running on this thread, innermost last, and how many of them break a flow of each hash bucket: a
// breaking that ends with others left in its bucket looks for an outer breaking of its own flow (rare: a flow broken
// again inside its own breaking, or two flows sharing a bucket), without searching the list at every end.
thread_local std::vector<TBreakRun> tBreakRuns;
constexpr size_t kBreakRunBuckets = 4096;
thread_local std::array<Integer, kBreakRunBuckets> tBreakRunsIn{};

size_t BreakRunBucket(const TFlow* F) {
  return (reinterpret_cast<uintptr_t>(F) >> 4) % kBreakRunBuckets;
}

}  // namespace

TBreakRunMark::TBreakRunMark(const TFlow& F) {
  tBreakRuns.push_back(TBreakRun{&F, TEmptyLeadLines{}});
  ++tBreakRunsIn[BreakRunBucket(&F)];
}

TBreakRunMark::~TBreakRunMark() {
  const TFlow* f = tBreakRuns.back().Flow;
  tBreakRuns.pop_back();
  if (--tBreakRunsIn[BreakRunBucket(f)] > 0)
    for (TBreakRun& r : tBreakRuns)
      if (r.Flow == f) r.Lead = TEmptyLeadLines{};
}

TEmptyLeadLines* KeptEmptyLead(const TFlow& F) {
  return !tBreakRuns.empty() && tBreakRuns.back().Flow == &F ? &tBreakRuns.back().Lead : nullptr;
}

namespace {

// A flow whose line array never grew (its first layout) makes it as large at once as the lines its chain holds at
// the least: the line it has, and one more per forced break and per block box in flow. Grown step by step, the
// array of a chat of a hundred thousand short lines was copied seventeen times and took twice its final size in
// fresh pages. A laid-out flow keeps the array it grew, so the chain is walked again only while the flow has a
// single line (and then a short chain); a one-line flow keeps an array of one.
void ReserveLines(TFlow& F, const THtLineBlock* First) {
  if (F.Lines.capacity() > 1) return;
  size_t least = F.Lines.size();
  for (const THtLineBlock* b = First; b; b = b->NextBlock()) {
    if (b->Flags.Contains(trfLineBreak) || (b->Flags.Contains(trfBlock) && b->InFlow())) ++least;
    if (b == F.LastBlock) break;
  }
  F.Lines.reserve(least);
}

}  // namespace

Boolean TLineBreaker::Run() {
  if (!O || !(OS = O->BaseStyle())) return false;
  TOwnerLineStyle owner{OS, OS->TextAlign(), OS->LineHeight(), tOwnerLineStyle};
  tOwnerLineStyle = &owner;
  struct TRestoreOwner {
    TOwnerLineStyle* Outer;
    ~TRestoreOwner() { tOwnerLineStyle = Outer; }
  } restoreOwner{owner.Outer};
  Doc = O->Document;
  Paged = Doc && Doc->Paged;
  const Single startWidth = O->InnerWidth, startHeight = O->InnerHeight;
  const Cardinal startFlags = O->SizeFlags;
  // Lines kept by the box step: the breaking resumes after them when nothing they depend on changed.
  Integer kept = F.Resume && F.Resume->From > 0 ? F.Resume->From : 0;
  if (kept > 0 && !O->ResumeKeptLines()) kept = 0;
  if (F.Resume) F.Resume->Kept = kept;
  // The paint index may keep its entries for the kept head only.
  F.PaintKeep = std::min(F.PaintKeep, kept);
  F.LayerKeep = std::min(F.LayerKeep, kept);
  F.LayerIndexKeep = std::min(F.LayerIndexKeep, kept);
  if (Doc) F.PaintStylesVersion = Doc->Passes().StylesVersion;
  F.CurX = static_cast<Single>(F.TextIndent);
  F.CurY = static_cast<Single>(F.StartY);
  F.TabStops = OS->TabStops();
  THtLineBlock* First = F.FirstNonPrintedBlock;
  while (First && First->Flags.Contains(trfHidden) && First != F.LastBlock) First = First->NextBlock();
  if (First && First->Flags.Contains(trfHidden)) First = nullptr;
  F.FirstBlocktoPrint = First;
  if (OS->Display() == dsFlex && !Paged) return F.CalcFlexLines();
  if (F.Lines.empty()) F.Lines.resize(1);
  ReserveLines(F, First);
  TBreakRunMark runMark(F);
  if (kept > 0) F.Line = kept;
  F.Line = std::clamp(F.Line, 0, F.LineCount() - 1);
  SetUp(First);
  // The records for the next pass: the state after each line, the document's scrollable area gathered apart.
  TFlowResume* rec = F.Resume && Doc && !Paged ? F.Resume.get() : nullptr;
  struct TDocExtent {
    THtDocument* D = nullptr;
    Single W = 0, H = 0;
    ~TDocExtent() {
      if (D) {
        D->ContentWidth = std::max(W, D->ContentWidth);
        D->ContentHeight = std::max(H, D->ContentHeight);
      }
    }
  } extent;
  if (rec) {
    rec->Valid = false;
    rec->TrimLines(kept);
    extent.W = Doc->ContentWidth;
    extent.H = Doc->ContentHeight;
    extent.D = Doc;
    Doc->ContentWidth = Doc->ContentHeight = -1e30f;
  }
  const auto NoteLine = [&] {
    if (!rec) return;
    if (F.Line != static_cast<Integer>(rec->Lines.size())) {
      rec = nullptr;
      return;
    }
    TFlowResume::TLineState S{F.ContentHeight, F.ContentWidth, F.ContentRect, Doc->ContentWidth, Doc->ContentHeight,
                              Result};
    const THtLineInfo& L = *F.CurrentLine();
    if (L.IsBlock && L.FirstBox == LineFirst && LineFirst == Cur && Cur->E && Cur->E->Parent() == O) {
      S.Child = Cur->E;
      S.Keepable = Cur->E->KeepableInLines(O, Cur, F.Line);
    }
    rec->AddLine(S, O->ChildNodeList());
  };
  const auto Done = [&] {
    Finish();
    if (rec) {
      rec->FinishLine = F.LineCount() - 1;
      O->NoteLinesKey(*rec, startWidth, startHeight, startFlags);
    }
    return Result;
  };
  if (!First) return Done();
  THtLineBlock* From = First;
  if (kept > 0) {
    // As the loop below leaves the last kept line.
    const TFlowResume::TLineState& S = F.Resume->Lines[static_cast<size_t>(kept - 1)];
    F.ContentHeight = S.ContentHeight;
    F.ContentWidth = S.ContentWidth;
    F.ContentRect = S.ContentRect;
    if (rec) {
      Doc->ContentWidth = S.DocWidth;
      Doc->ContentHeight = S.DocHeight;
    } else {
      Doc->ContentWidth = std::max(Doc->ContentWidth, S.DocWidth);
      Doc->ContentHeight = std::max(Doc->ContentHeight, S.DocHeight);
    }
    Result = S.Result;
    F.Line = kept - 1;
    THtLineInfo& L = *F.CurrentLine();
    F.CurY = L.Y;
    Cur = L.FirstBox;
    F.LastBlocktoPrint = Cur->NextBlock();
    if (Cur == F.LastBlock || !Cur->NextBlock()) {
      // The kept lines are all there is.
      F.Lines.resize(static_cast<size_t>(kept));
      return Done();
    }
    LineFirst = Cur = From = Cur->NextBlock();
    F.CurX = 0;
    BreakCand = WordCand = Prev = nullptr;
    F.NextLine();
    BeginLine();
    // Only paged output reads it; outside it the container walk of InFixed would cost every line its depth.
    if (Paged && !AvoidBreakInside() && !InFixed()) MayBreak = true;
  }
  for (;;) {
    LineEnded = false;
    Cur = nullptr;
    // Scan, resuming beside floats while the line moves down.
    for (;;) {
      if (Scan(From) == TScan::Stop) return Result;
      if (LineEnded || !EndLine()) break;
      From = Cur;
    }
    // A line never ends before its first block.
    if (!Cur || Cur == LineFirst->PreviousBlock()) Cur = LineFirst;
    HangTrailingBlanks();
    if (Paged && !PageLimitAllows()) return Result;
    if (O->ExistingFloatMap()) UpdateAvailableWidth(false);
    if (F.CalcCurrentLine(LineFirst, Cur, Size, static_cast<Single>(Avail), 0, Cur == F.LastBlock || LineEnded,
                          HasRTL, Strut))
      Result = true;
    NoteLine();
    F.LastBlocktoPrint = Cur->NextBlock();
    if (Paged) {
      if (!Cur->IsText() && Cur->E && StyleOf(Cur)) {
        TElement* E = Cur->E;
        if (StyleOf(Cur)->PageBreakAfter() == pbAlways && !E->Flags.Contains(efPBAfterProcessed) &&
            O->Flags.Contains(efCompletelyDrawn)) {
          E->Flags.Include(efPBAfterProcessed);
          ++Doc->PageBreakCount;
          if (Doc->PageHasContent) {
            F.LastBlocktoPrint = Cur->NextBlock();
            ClearCompletelyDrawn(O);
          }
        }
        if (AvoidBreakInside() && F.ContentHeight > static_cast<Single>(PageLimit) &&
            F.ContentHeight < Doc->PageBottom() / 2 && !InFixed())
          O->SetFlag(efCompletelyDrawn, false, true, true);
      }
      if (!O->Flags.Contains(efCompletelyDrawn) && !InFixed()) {
        if (AvoidBreakInside() && MayBreak && PageHadContent) {
          F.LastBlocktoPrint = F.FirstNonPrintedBlock;
        } else if (F.CurrentLine()->IsBlock && F.CurrentLine()->FirstBox) {
          THtLineBlock* BB = F.CurrentLine()->FirstBox;
          TElement* E = BB->E;
          if (E && !E->IsTextNode() && IsBlockLevel(DisplayOf(BB)) && E->SelfFlow &&
              E->SelfFlow->FirstBlocktoPrint == E->SelfFlow->LastBlocktoPrint)
            F.LastBlocktoPrint = BB;
        }
        break;
      }
    }
    if (Cur == F.LastBlock || !Cur->NextBlock()) break;
    LineFirst = Cur = From = Cur->NextBlock();
    F.CurX = 0;
    BreakCand = WordCand = Prev = nullptr;
    F.NextLine();
    BeginLine();
    // Only paged output reads it; outside it the container walk of InFixed would cost every line its depth.
    if (Paged && !AvoidBreakInside() && !InFixed()) MayBreak = true;
  }
  return Done();
}


// ---- Placing one line -----------------------------------------------------------------------------------------

namespace {

// What CalcCurrentLine gathers while it walks a line.
struct TLineWalk {
  TFlow& F;
  TElement* O;
  TBaseElementStyle* OS;
  THtLineInfo& L;
  THtLineBlock* FirstBox;
  THtLineBlock* LastBox;
  Single LineSpace;
  Integer StartX;
  Boolean RTL = false;
  Boolean HasContent = false, HasBoxes = false, HasText = false;
  // A forced break or an inline box with a margin, border or padding at its edge: the line is not empty even
  // without text, so it gets the owner's strut as a line of text does.
  Boolean HasEdges = false;
  THtLineBlock* RunStart = nullptr;  // first block of an open reversed run
  Single LastTabEnd = -1;
  THtLineStrut* Strut = nullptr;
};

// The blocks of a reversed run (from its first block up to, not including, End; or to LastBox included when End
// is nil) are laid out against the line's direction, starting from where the line has got to.
void PlaceReversedRun(TLineWalk& W, THtLineBlock* End) {
  if (!W.RunStart) return;
  Single x = W.F.CurX;
  for (THtLineBlock* b = W.RunStart; b && b != End; b = b->NextBlock()) {
    if (b->InFlow()) x += W.RTL ? b->LogicalWidth : -b->LogicalWidth;
    b->Left = x;
    if (b == W.LastBox) break;
  }
  W.RunStart = nullptr;
}

// Spaces are stretched so that the line fills its room; trailing spaces and inline end marks take no part.
void JustifyLine(TLineWalk& W) {
  TFlow& F = W.F;
  W.L.LeftOffset = RoundPx(W.O->GetLeft(F.CurY, F.CurY + W.L.Height));
  W.L.RightOffset = RoundPx(W.O->GetRight(F.CurY, F.CurY + W.L.Height));
  Single s = 0, c = static_cast<Single>(W.StartX);
  for (THtLineBlock* b = W.FirstBox; b; b = b->NextBlock()) {
    if (b->InFlow() && b->Flags.Contains(trfSpace)) s += b->LogicalWidth;
    if (!b->Flags.Contains(trfBlock) && b->InFlow()) c += b->LogicalWidth;
    if (b == W.LastBox) break;
  }
  THtLineBlock* LastWord = W.LastBox;
  for (THtLineBlock* b = W.LastBox; b && b != W.FirstBox; b = b->PreviousBlock()) {
    const Boolean Space = b->Flags.Contains(trfSpace);
    if (!Space && !b->Flags.Contains(trfInlineEnd)) break;
    if (Space) s -= b->LogicalWidth;
    c -= b->LogicalWidth;
    LastWord = b->PreviousBlock();
  }
  Single Room = W.LineSpace - static_cast<Single>(W.L.LeftOffset + W.L.RightOffset);
  if (F.Line == 0) Room -= static_cast<Single>(F.TextIndent);
  const Single Factor = s > 0 ? (Room - c + s) / s : 1;
  if (!(Factor > 0) || !std::isfinite(Factor)) return;
  for (THtLineBlock* b = W.FirstBox; b && LastWord; b = b->NextBlock()) {
    if (b->InFlow() && b->Flags.Contains(trfSpace)) b->LogicalWidth *= Factor;
    if (b == LastWord) break;
  }
}

// Height and baseline of a line from its metrics (half-leading above and below).
void CalcLineHeight(TLineWalk& W, THtLineSize& S) {
  TMeasure OwnerLH = OwnerLineHeight(W.OS);
  if ((W.HasText || W.HasBoxes) && LineHeightSet(OwnerLH)) {
    Single a = 0;
    TElement* RunElement = nullptr;
    TMeasure LH;
    for (THtLineBlock* b = W.FirstBox; b; b = b->NextBlock()) {
      if (b->InFlow() && b->E) {
        if (b->E != RunElement) {
          RunElement = b->E;
          LH = b->E->BaseStyle() ? OwnerLineHeight(b->E->BaseStyle()) : TMeasure();
        }
        const TDisplayStyle d = DisplayOf(b);
        const Boolean Hidden = b->Flags.Contains(trfHidden), Blank = b->Flags.Contains(trfBlank);
        const TBaseElementStyle* bs = b->E->BaseStyle();
        const TWhiteSpace ws = bs ? bs->WhiteSpace : wsNormal;
        if (b->E->IsReplacedElement() || (!b->IsText() && (d == dsInlineBlock || d == dsInlineFlex))) {
          a = std::max(a, b->LogicalHeight);
        } else if (LH.MUnit() == muNone && !LH.GetAuto()) {
          if (b->IsText() && ((!Hidden && !Blank) || (!Hidden && (ws == wsNowrap || ws == wsPre || ws == wsPreWrap))))
            a = std::max(a, (bs ? bs->IntFontSize : 0) * LH.Value());
          else if (!b->IsText() && (d == dsInlineBlock || d == dsInlineTable) && !Hidden && !Blank)
            a = std::max(a, b->LogicalHeight);
        } else if (!LH.GetAuto()) {
          a = std::max(a, LH.ToPixels());
        }
      }
      if (b == W.LastBox) break;
    }
    S.Inner = std::max(S.Inner, a);
  }
  if (!W.L.IsBlock && (W.HasText || W.HasBoxes || W.HasEdges)) TakeStrut(W.O, W.OS, *W.Strut, S);
  S.Inner = std::max(S.Inner, S.Ascent + S.Descent);
  const Single Leading = S.Inner - (S.Ascent + S.Descent);
  S.Ascent += Leading / 2;
  S.Descent += Leading / 2;
  S.AboveTop = std::max(S.AboveTop, S.MarginAscent - S.Ascent);
  S.BelowBottom = std::max(S.BelowBottom, S.MarginDescent - S.Descent);
  const Single Surplus = S.Outer - (S.Ascent + S.Descent + S.AboveTop + S.BelowBottom);
  if (Surplus > 0) {
    S.AboveTop += Surplus / 2;
    S.BelowBottom += Surplus / 2;
  }
  W.L.Height = S.Ascent + S.Descent;
  W.L.Ascent = S.Ascent;
  W.L.TopMargin = S.AboveTop;
  W.L.BottomMargin = S.BelowBottom;
}

// The width of a text block up to and including its first "." or "," (whichever comes later).
Single DecimalTabOffset(THtLineBlock* B) {
  TTextElement* T = AsTextElement(B->E);
  if (!T) return 0;
  const String Text = B->Text();
  const auto Dot = Text.find(u'.'), Comma = Text.find(u',');
  const Integer n = std::max(Dot == String::npos ? 0 : static_cast<Integer>(Dot) + 1,
                             Comma == String::npos ? 0 : static_cast<Integer>(Comma) + 1);
  return n > 0 ? T->TextWidth(T->Text, B->Start, n) : 0;
}

// The top of an in-flow block on an inline line by its vertical alignment.
Single VAlignTop(const TLineWalk& W, const THtLineSize& S, THtLineBlock* B) {
  const THtLineInfo& L = W.L;
  const Single Y = L.Y, Asc = L.Ascent;
  switch (B->VAlign) {
    case vaBaseLine: {
      Single t = Y + Asc - B->Ascent;
      if (!B->IsText() && IsInlineBoxDisplay(DisplayOf(B)) && B->E) t -= B->E->MarginTop;
      return t;
    }
    case vaTop:
      return Y - L.TopMargin;
    case vaBottom:
      return Y + std::max(-L.TopMargin, L.Height + L.BottomMargin - B->LogicalHeight);
    case vaMiddle: {
      Single t = Y + std::max<Single>(0, Asc - W.OS->IntFontSize / 3.5f - B->LogicalHeight / 2);
      if (t + B->LogicalHeight > Y + L.Height) t = Y + L.Height - B->LogicalHeight;
      return t;
    }
    case vaSub:
      return Y + Asc - B->Ascent + B->LogicalHeight / 4;
    case vaSuper:
      return Y + Asc - B->Ascent - B->LogicalHeight / 4;
    case vaTextTop: {
      // The top of the parent's text: its font's ascent above the baseline.
      TElement* parent = B->E ? AsElement(B->E->Parent()) : nullptr;
      return Y + Asc - (parent ? parent->FontAscent() : B->Ascent);
    }
    case vaTextBottom:
      return Y + Asc + S.Descent - B->LogicalHeight;
  }
  return Y;
}

// The alignment of a block box on its line from its auto margins, a centred table, or the owner.
THAlign BlockBoxAlign(TElement* O, TElement* E, THAlign Current) {
  TBaseElementStyle* es = E->BaseStyle();
  // A margin declaration, auto included, always marks the style's property set, so the set answers without a
  // scan of the declarations (this runs once per block line).
  if (es && (es->PropertySet[cspMarginLeft] || es->PropertySet[cspMargin])) {
    const Boolean LeftAuto = es->MarginLeft().GetAuto(), RightAuto = es->MarginRight().GetAuto();
    if (LeftAuto && RightAuto) return thCenter;
    if (LeftAuto) return thRight;
  }
  if (es && es->Display() == dsTable && (SameText(E->GetAttribute(u"align"), u"center") || es->TextAlign() == thXCenter))
    return thCenter;
  TBaseElementStyle* os = O->BaseStyle();
  if (os && os->Display() != dsTableCell && O->HasAttribute(u"align") && O->Tag() != u"center") return thLeft;
  return Current;
}

}  // namespace

Boolean TFlow::CalcCurrentLine(THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& LineSize,
                               Single LineSpace, Integer StartX, Boolean IsLastLine, Boolean HasRTL,
                               THtLineStrut& Strut) {
  Boolean Result = false;
  TElement* O = Owner;
  TBaseElementStyle* OS = O ? O->BaseStyle() : nullptr;
  if (!OS || !FirstBox || !LastBox) return false;
  THtDocument* Doc = O->Document;
  DecimalTab = false;
  while (LastBox != FirstBox && LastBox->Flags.Contains(trfHidden) && LastBox->PreviousBlock())
    LastBox = LastBox->PreviousBlock();
  const Boolean OwnerRTL = OS->CalculatedDirection == cdRTL;
  // Lines holding an element that embeds, overrides or isolates its text (or whose owner overrides) are placed by
  // their levels, in visual order; the owner's own declaration is asked only when the flow holds no such element.
  std::unique_ptr<TBidiLine> Levels;
  const Boolean Mixed = FirstBox != LastBox && HasRTL;
  if (Mixed || BidiControls || OS->PropertySet[static_cast<size_t>(cspUnicodeBidi)]) {
    Levels = std::make_unique<TBidiLine>();
    if (Levels->Analyse(*this, FirstBox, LastBox) || Mixed)
      Levels->Resolve();
    else
      Levels.reset();
  }
  if (!Levels && FirstBox != LastBox && (HasRTL || OwnerRTL)) ResolveBidi(FirstBox, LastBox);
  THtLineInfo& L = *CurrentLine();
  L.FirstBox = FirstBox;
  L.IsBlock = false;
  L.Y = CurY;
  TLineWalk W{*this, O, OS, L, FirstBox, LastBox, LineSpace, StartX};
  W.Strut = &Strut;
  W.RTL = Levels ? Levels->LineRTL() : OwnerRTL;
  if (!W.RTL && !Levels)
    for (THtLineBlock* b = FirstBox; b; b = b->NextBlock()) {
      if (b->IsText() && (b->Bidi == bdLTR || b->Bidi == bdRTL)) {
        W.RTL = b->Bidi == bdRTL;
        break;
      }
      if (b == LastBox) break;
    }
  L.Align = OwnerTextAlign(OS);
  if (L.Align == thJustify && IsLastLine) L.Align = W.RTL ? thRight : thLeft;
  CurX = static_cast<Single>(StartX);
  if (L.Align == thJustify) JustifyLine(W);
  // Whether the owner declares tab stops is asked only when a line holds a tab: the lookup scans the owner's
  // declarations, and a flow of many block lines (a long chat) would pay it on every line.
  int TabsKnown = -1;
  auto Tabs = [&] {
    if (TabsKnown < 0) TabsKnown = OS->TabStops() || OS->OwnProp(cspTabInterval) ? 1 : 0;
    return TabsKnown == 1;
  };
  const THtTextRunBidi Opposite = W.RTL ? bdLTR : bdRTL, Own = W.RTL ? bdRTL : bdLTR;
  for (THtLineBlock* b = FirstBox; b; b = b->NextBlock()) {
    b->Left = CurX;
    b->Line = Line;
    if (!Levels) b->Flags.Exclude(trfBidiOverride);
    if (b->Flags.Contains(trfInlineStart) && b->E && b->E->LineBlocks->Count() > 1)
      b->E->LineBlocks->GetBlock(1)->Line = Line;
    if (!b->InFlow()) {
      if (!b->Flags.Contains(trfProcessed) && b->E) {
        if (b->E->CalcLayout()) Result = true;
        MarkProcessed(b);
      }
    } else {
      if (b->Flags.Contains(trfBlock)) {
        L.FirstBox = b;
        L.IsBlock = true;
      } else {
        if (!(b->Flags.Contains(trfInlineEnd) || b->Flags.Contains(trfBlank)) || b->IsLineBreak()) W.HasContent = true;
        if (b->IsLineBreak() || (IsMarker(b) && b->LogicalWidth != 0)) W.HasEdges = true;
        if (b->E && (b->E->IsReplacedElement() || (!b->IsText() && IsInlineBoxDisplay(DisplayOf(b)))))
          W.HasBoxes = true;
        if (b->IsText() && !W.HasText) {
          const TBaseElementStyle* bs = StyleOf(b);
          const TWhiteSpace ws = bs ? bs->WhiteSpace : wsNormal;
          if (!b->Flags.Contains(trfBlank) || ws == wsPre || ws == wsPreWrap) W.HasText = true;
        }
        // (A line placed by its levels is laid out in visual order after the walk.)
        if (!Levels && b->Bidi == Opposite && b != LastBox) {
          if (!W.RunStart) W.RunStart = b;
        } else if (!Levels && b->Bidi == Own && W.RunStart) {
          PlaceReversedRun(W, b);
        }
      }
      CurX += W.RTL ? -b->LogicalWidth : b->LogicalWidth;
      if (b->Flags.Contains(trfTab) && Tabs()) {
        const Single OldWidth = b->LogicalWidth;
        if (CurX - OldWidth == W.LastTabEnd) CurX += 2;
        CurX = CustomTabStop(b, LastBox, CurX - OldWidth);
        W.LastTabEnd = CurX;
        b->LogicalWidth = CurX - b->X() - OldWidth;
      } else if (DecimalTab && b->IsText()) {
        b->Left -= DecimalTabOffset(b);
        DecimalTab = false;
      }
    }
    if (b == LastBox) break;
  }
  PlaceReversedRun(W, nullptr);
  Single Trailing = 0;
  for (THtLineBlock* b = LastBox; b && b != FirstBox; b = b->PreviousBlock()) {
    if (!(b->Flags.Contains(trfSpace) && b->Flags.Contains(trfBlank))) break;
    CurX += W.RTL ? b->LogicalWidth : -b->LogicalWidth;
    Trailing += b->LogicalWidth;
  }
  CurX = std::abs(CurX);
  // In visual order the trailing blanks of a right-to-left line hang off its left end.
  if (Levels && !L.IsBlock) Levels->Place(static_cast<Single>(StartX) - (W.RTL ? Trailing : 0));
  L.Width = CeilPx(CurX);
  CalcLineHeight(W, LineSize);

  TBlockFloats* FM = O->ExistingFloatMap();
  TElement* E = L.IsBlock && L.FirstBox ? L.FirstBox->E : nullptr;
  Single NewContextOffsets = 0;
  if (E) {
    TBaseElementStyle* es = E->BaseStyle();
    const Boolean ClearLeft = es && (es->Clear & 1) != 0, ClearRight = es && (es->Clear & 2) != 0;
    // Clearance: a block that must clear a float reaching below its border box's top starts at the float's
    // bottom, and its top margin no longer collapses with what stands before it.
    Single FloatBottom = 0;
    if (FM && ClearLeft) FloatBottom = std::max(FloatBottom, FM->Left.ClearTop());
    if (FM && ClearRight) FloatBottom = std::max(FloatBottom, FM->Right.ClearTop());
    const Boolean Cleared = FloatBottom > CurY + E->MarginTop;
    if (Cleared)
      CurY = FloatBottom - E->MarginTop;
    else if (E->MarginTop > 0 || (E->MarginTop == 0 && Line >= 1))
      CurY -= static_cast<Single>(E->CollapseTopMargin(this, RoundPx(E->MarginTop)));
    Single lw = 0, rw = 0;
    if (FM && (ClearLeft || ClearRight) && !Cleared) {
      // The float is cleared when the border box clears it; the margin above may overlap it.
      const Single Top = FM->FitTop(0, CurY + E->MarginTop, 0, E, lw, rw, ClearLeft, ClearRight);
      if (Top > CurY + E->MarginTop) CurY = Top - E->MarginTop;
    }
    L.Y = CurY;
    if (E->IsBlockContainer()) {
      const Single Bottom = CurY + std::max(L.Height, E->CalcHeight());
      L.LeftOffset = RoundPx(O->GetLeft(CurY, Bottom));
      L.RightOffset = RoundPx(O->GetRight(CurY, Bottom));
      const Integer Both = L.LeftOffset + L.RightOffset;
      if (Both > 0 && static_cast<Single>(Both) + CurX >= LineSpace) {
        if (static_cast<Single>(E->MinWidth()) < LineSpace - static_cast<Single>(Both)) {
          // The box shrinks to the room between the floats.
          const Single w = LineSpace - static_cast<Single>(Both);
          L.FirstBox->LogicalWidth = w;
          CurX = w;
          E->OuterRect.Right = E->OuterRect.Left + w;
          E->CalcRects();
        } else if (FM) {
          // Its minimum does not fit there: it moves down to where it fits.
          CurY = FM->FitTop(static_cast<Single>(L.Width), CurY, 0, E, lw, rw, ClearLeft, ClearRight);
          L.LeftOffset = RoundPx(O->GetLeft(CurY, CurY + L.Height));
          L.RightOffset = RoundPx(O->GetRight(CurY, CurY + L.Height));
          L.Y = std::max(L.Y, CurY);
        }
      }
      NewContextOffsets = static_cast<Single>(L.LeftOffset + L.RightOffset);
    } else {
      L.LeftOffset = L.RightOffset = 0;
    }
    auto RaiseContentWidth = [&](Single Extra) {
      const Single w = E->Flags.Contains(efVertical) ? E->ContentHeight
                                                     : E->ContentWidth + E->InnerDeltaX() + E->OuterDeltaX();
      ContentWidth = std::max(ContentWidth, CeilPx(w + Extra));
    };
    RaiseContentWidth(0);
    L.Align = BlockBoxAlign(O, E, L.Align);
    for (THtLineBlock* b = FirstBox; b; b = b->NextBlock()) {
      b->Top = CurY;
      if (b == LastBox) break;
    }
    E->OffsetRects(L.FirstBox->Left - E->OuterRect.Left, CurY - E->OuterRect.Top);
    if (E->CalcLayout()) Result = true;
    RaiseContentWidth(NewContextOffsets);
    const TRectF BR = E->BorderRect();
    L.Height = std::max(L.Height, (E->Flags.Contains(efVertical) ? BR.Right - BR.Left : BR.Bottom - BR.Top) +
                                      std::max<Single>(0, E->MarginTop) + std::max<Single>(0, E->MarginBottom));
    L.FirstBox->SetXSize(E->CalcWidth());
    L.FirstBox->SetYSize(E->CalcHeight());
    L.Width = CeilPx(L.FirstBox->LogicalWidth);
    // A block line holds content: its height counts in the flow's, also when it is the last line.
    W.HasContent = true;
  } else {
    if (Doc && Doc->Paged && !O->InFixedContainer()) Doc->PageHasContent = true;
    L.LeftOffset = RoundPx(O->GetLeft(CurY, CurY + L.Height - 0.1f)) + (Line == 0 ? TextIndent : 0);
    L.RightOffset = RoundPx(O->GetRight(CurY, CurY + L.Height));
    ContentWidth = std::max(ContentWidth, L.Width);
    if (Line == 0) ContentWidth = std::max(ContentWidth, L.Width + TextIndent);
  }
  Single Off;
  switch (L.Align) {
    case thRight:
      Off = LineSpace - static_cast<Single>(L.RightOffset) - static_cast<Single>(L.Width);
      break;
    case thCenter:
    case thXCenter:
      Off = static_cast<Single>(L.LeftOffset) +
            std::max<Single>(0, (LineSpace - static_cast<Single>(L.LeftOffset + L.RightOffset + L.Width)) / 2);
      break;
    default:
      Off = static_cast<Single>(L.LeftOffset);
  }
  if (!Doc || !Doc->Surface || Doc->Surface->ScaleFactor() == 1) Off = static_cast<Single>(RoundPx(Off));
  if (!E) {
    Result = true;
    L.Y += L.TopMargin;
    for (THtLineBlock* b = FirstBox; b; b = b->NextBlock()) {
      TBaseElementStyle* bs = StyleOf(b);
      if (!b->InFlow() && bs && (bs->Float() == fLeft || bs->Float() == fRight)) {
        // A float keeps the place the scan gave it (below the line when it did not fit beside it) and is in the
        // float map already: placing it again at the line's top would lay it over the line.
        if (b == LastBox) break;
        continue;
      }
      if (!b->InFlow()) {
        if (bs && bs->Position() == epAbsolute) {
          b->Top = L.Y;
          if (!b->IsText() && IsBlockLevel(bs->Display())) b->Left = static_cast<Single>(L.LeftOffset);
          if (b->E) b->E->AddContainerOffset(b->Left, b->Top);
        } else {
          b->Top = L.Y;
          if (Doc && Doc->Paged && bs && bs->Float() == fFootNote && b->E) Doc->AddFootNote(b->E);
        }
      } else {
        b->Top = VAlignTop(W, LineSize, b);
        UpdateContentRect(b->R());
      }
      if (b->IsText() || !(bs && (bs->Float() != fNone || bs->Display() == dsBlock))) {
        if (W.RTL && !Levels)
          b->Left = b->Left + CurX - b->LogicalWidth + Off;
        else
          b->Left += Off;
      }
      if (!b->IsText() && !IsMarker(b)) {
        if (b->E) b->E->PositionBox(this);
      } else if (bs && b->E && bs->Position() == epRelative && bs->Display() == dsInline) {
        TStyledHTMLNode* C = b->E->Container;
        b->Top += LengthPx(bs->Top(), C ? C->InnerHeight : 0);
        b->Left += LengthPx(bs->Left(), C ? C->InnerWidth : 0);
      }
      if (b == LastBox) break;
    }
  } else {
    THtLineBlock* B = L.FirstBox;
    if (W.RTL)
      B->Left = B->Left + LineSpace - static_cast<Single>(L.RightOffset) - B->LogicalWidth + Off;
    else
      B->Left += Off;
    E->PositionBox(this);
  }
  L.LeftOffset = RoundPx(Off);
  if (W.HasContent) ContentHeight = std::max(ContentHeight, L.Y + L.Height + L.BottomMargin);
  CurY = L.Y;
  return Result;
}

Single TFlow::CustomTabStop(THtLineBlock* LB, THtLineBlock* LastBox, Single X) {
  TElement* O = Owner;
  TBaseElementStyle* OS = O ? O->BaseStyle() : nullptr;
  if (!OS) return X;
  const Single Interval = LengthPx(OS->TabInterval(), O->InnerWidth);
  Single Stop = 0;
  Boolean Found = false;
  String Keyword;
  if (TabStops) {
    for (const TCSSToken& t : TabStops->Tokens) {
      if (t.CType == ctIdent) {
        Keyword = t.Name;
        if (t.Name == u"decimal") DecimalTab = true;
      } else if (t.CType == ctNumber || t.CType == ctDimension || t.CType == ctPercentage) {
        TMeasure m;
        m.Init(OS);
        m.FValue = t.AsFloat();
        m.FMUnit = t.CType == ctPercentage ? muPercent : t.CType == ctNumber ? muPX : t.MUnit;
        m.Flags.Include(mfNotAuto);
        Stop = LengthPx(m, O->InnerWidth);
        if (RoundPx(Stop) > X) {
          Found = true;
          break;
        }
      }
    }
  }
  if (!Found && Interval > 1) Stop = static_cast<Single>(TruncPx((X - 1) / Interval) + 1) * Interval;
  if (SameText(Keyword, u"right") || SameText(Keyword, u"center")) {
    Single s = 0;
    for (THtLineBlock* b = LB ? LB->NextBlock() : nullptr; b; b = b->NextBlock()) {
      if (b->Flags.Contains(trfTab)) break;
      if (b->InFlow()) s += b->LogicalWidth;
      if (b == LastBox) break;
    }
    if (SameText(Keyword, u"center")) s /= 2;
    return std::max(X, static_cast<Single>(RoundPx(Stop)) - s);
  }
  return std::max(X, Stop);
}

// ---- TFlow entry points ---------------------------------------------------------------------------------------

Boolean TFlow::CalcLines() { return TLineBreaker(*this).Run(); }

}  // namespace ht
