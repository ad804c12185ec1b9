// The second half of an element's layout, after the box step: margins and the own flow prepared for a new pass,
// the layout of the element and of its content (lines or flexible boxes, content height, the baseline of inline
// boxes, the offset of a table cell's content, scroll bars and the content rectangle), the placement of a box on
// the place line layout gave it (floats, relative, absolute, fixed and running boxes), and the growth of the
// document's scrollable area by every visible box.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "css/css_block_floats.h"
#include "css/css_computed_style.h"
#include "css/drawn_marks.h"
#include "document/document.h"
#include "layout/element.h"
#include "layout/flex_layout.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/layout_memo.h"
#include "layout/line_blocks.h"
#include "layout/overflow_data.h"
#include "layout/paint_prep.h"

namespace ht {

namespace {

Boolean IsOutOfFlowPosition(TElementPosition P) { return P == epAbsolute || P == epFixed || P == epRunning; }

Boolean IsInlineBox(TDisplayStyle D) { return D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable; }

Boolean IsTableDisplay(TDisplayStyle D) {
  return D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsTableCell || D == dsInlineTable;
}

// The element's line-height in pixels.
Single LineHeightPx(TBaseElementStyle* S) {
  if (!S) return 0;
  TMeasure m = S->LineHeight();
  return m.ToPixels();
}

// Moves the element's outer rectangle so that its top-left corner is (X, Y), keeping its size.
void MoveOuterTo(TElement* E, Single X, Single Y) { E->OffsetRects(X - E->OuterRect.Left, Y - E->OuterRect.Top); }

TElement* ContainerOf(TElement* E) { return AsElement(E->Container); }

// ---- Incremental layout helpers ---------------------------------------------------------------------------------

// Edits take the stamp one above the count; a full layout takes the next count, so an edit made before a layout
// starts is never newer than it and one made after always is. Shared by every document (and thread).
std::atomic<Int64> gEditCount{0};

TDisplayStyle DisplayOfNode(const TStyledHTMLNode* E) {
  return E && E->BaseStyle() ? E->BaseStyle()->Display() : dsInline;
}

// Nothing in the element reaches outside its box or depends on where it stands: no floats, positioned,
// transformed, filtered, scrolling, vertical, multi-column, replaced, table or flex boxes, no generated boxes.
Boolean PlainBox(TElement* E) {
  if (E->IsTextNode()) return true;
  TBaseElementStyle* s = E->Style();
  if (!s) return false;
  const TDisplayStyle d = s->Display();
  if (d == dsNone) return true;
  if (d != dsBlock && d != dsInline && d != dsInlineBlock) return false;
  if (s->Position() != epStatic || s->Float() != fNone || s->HasTransform() || s->Filter()) return false;
  if (s->OverflowX() != eoVisible || s->OverflowY() != eoVisible || s->WritingMode() != wmHorizontalTB) return false;
  if (E->Flags.Contains(efVertical) || E->Flags.Contains(efHasOutOfFlowElements)) return false;
  if (E->IsReplacedElement() || E->Overflow() || E->Before || E->After || E->ColumnCount() > 1) return false;
  return true;
}

TBlockMemo SaveBlock(const THtLineBlock* B) {
  return TBlockMemo{B->Start, B->Count, B->LogicalWidth, B->LogicalHeight, B->Ascent, B->Flags, B->Bidi, B->VAlign};
}

void RestoreBlock(THtLineBlock* B, const TBlockMemo& M) {
  B->Start = M.Start;
  B->Count = M.Count;
  B->LogicalWidth = M.LogicalWidth;
  B->LogicalHeight = M.LogicalHeight;
  B->Ascent = M.Ascent;
  B->Flags = M.Flags;
  B->Bidi = M.Bidi;
  B->VAlign = M.VAlign;
}

TLayoutViewKey ViewKey(const THtDocument* D) {
  return TLayoutViewKey{D->ClientWidth, D->ClientHeight, D->ScaledClientWidth, D->ScaledClientHeight, D->FZoom,
                        const_cast<THtDocument*>(D)->LeftDelta(), const_cast<THtDocument*>(D)->TopDelta()};
}

// The view of the last layout that M keeps, as far as its subtree read it.
Boolean SameView(const TLayoutMemo& M, const THtDocument* D) {
  const TLayoutViewKey now = ViewKey(D);
  return M.ViewportFree ? M.View.SameScale(now) : M.View == now;
}

// A kept subtree that read the viewport when it was laid out reads it again, as far as the boxes around it are
// concerned: they are laid out again around it, but their results still depend on the client size through it.
void NoteKeptViewportReads(const TLayoutMemo& M) {
  if (!M.ViewportFree) gViewportReads.fetch_add(1, std::memory_order_relaxed);
}

// No float of the container reaches into the box (the container has none at all).
Boolean NoFloatsAround(TStyledHTMLNode* C) {
  TBlockFloats* fm = C ? C->ExistingFloatMap() : nullptr;
  return !fm || (fm->Left.Recs.empty() && fm->Right.Recs.empty());
}

constexpr Single NoExtent = -1e30f;

// A value that moves by whole pixels without rounding: moving a kept subtree then gives the document the extent
// that laying it out again would.
Boolean WholeAndSmall(Single V) { return V == NoExtent || (V == std::trunc(V) && std::abs(V) < 4194304.0f); }

}  // namespace

// ---- Incremental layout ---------------------------------------------------------------------------------------

void TElement::NoteSubtreeChanged() {
  const Int64 s = gEditCount.load(std::memory_order_relaxed) + 1;
  for (TElement* e = this; e && e->FEditStamp != s;) {
    e->FEditStamp = s;
    TElement* p = e->Parent();
    // A parent that keeps lines from pass to pass learns which child changed, so that its box step need not ask
    // every child.
    if (p && p->SelfFlow && p->SelfFlow->Resume) p->SelfFlow->Resume->NoteChanged(e);
    e = p;
  }
}

std::atomic<Int64> gViewportReads{0};

Int64 TElement::NewEditStamp() { return gEditCount.fetch_add(1, std::memory_order_relaxed) + 1; }

void TElement::NoteStyleDirty() {
  // Each parent on the way up notes the child the change came through, also the first one that was marked before
  // (another of its children marked it).
  TElement* child = this;
  for (TElement* p = Parent(); p; child = p, p = p->Parent()) {
    const Boolean marked = p->FStyleDirtyBelow;
    p->FStyleDirtyBelow = true;
    p->NoteChildToStyle(child);
    if (marked) break;
  }
}

void TElement::NoteChildToStyle(const TElement* Child) {
  // A parent not styled yet looks at every child in its pass anyway.
  THtDocument* doc = Document;
  if (!doc || doc->Destroying || !StyleCalculated()) return;
  TChildStyleNote& note = doc->Passes().StyleNotes[this];
  if (note.All || std::find(note.Children.begin(), note.Children.end(), Child) != note.Children.end()) return;
  if (note.Children.size() >= TChildStyleNote::MaxChildren) {
    note.All = true;
    note.Children = {};
    return;
  }
  note.Children.push_back(Child);
}

void TElement::ForgetChildToStyle(const TElement* Child) {
  THtDocument* doc = Document;
  if (!doc || doc->Passes().StyleNotes.empty()) return;
  auto it = doc->Passes().StyleNotes.find(this);
  if (it != doc->Passes().StyleNotes.end()) std::erase(it->second.Children, Child);
}

Boolean TElement::ReuseUnit() {
  if (IsTextNode() || !FStyle || !Document || Document == this || !Container || Container == this) return false;
  const THtDocument* D = Document;
  if (D->Paged || D->SizingElement || D->DragElement || D->BodyElement == this) return false;
  if (FStyle->Display() != dsBlock) return false;
  const TDisplayStyle cd = DisplayOfNode(Container);
  return cd != dsFlex && cd != dsInlineFlex;
}

void TElement::UpdateSubtreePlain(Integer From) {
  Boolean plain = PlainBox(this);
  if (plain && FNodes)
    for (Integer i = From, count = FNodes->Count(); i < count; ++i) {
      TElement* e = AsElement(FNodes->GetNode(i));
      if (!e) {
        plain = false;
        break;
      }
      if (e->IsTextNode() || DisplayOfNode(e) == dsNone) continue;
      if (!e->FSubtreePlain) {
        plain = false;
        break;
      }
    }
  FSubtreePlain = plain;
}

void TElement::RememberBoxes(THtLineBlock* Block, Int64 ViewportReads) {
  FReuseArmed = false;
  if (!FSubtreePlain || !ReuseUnit()) {
    FLayoutMemo.reset();
    return;
  }
  if (!FLayoutMemo) FLayoutMemo = std::make_unique<TLayoutMemo>();
  TLayoutMemo& m = *FLayoutMemo;
  m.Valid = false;  // the subtree holds the box step's state now, not the last layout's
  m.BoxTaken = true;
  m.BoxStamp = gEditCount.fetch_add(1, std::memory_order_relaxed) + 1;
  m.Container = Container;
  m.BoxContainerFlags = Container->SizeFlags;
  m.BoxContainerWidth = Container->InnerWidth;
  m.BoxSizeFlags = SizeFlags;
  m.BoxInnerWidth = InnerWidth;
  m.BoxInnerHeight = InnerHeight;
  m.BoxContentWidth = ContentWidth;
  m.BoxContentHeight = ContentHeight;
  m.BoxOuterWidth = OuterRect.Right - OuterRect.Left;
  m.BoxOuterHeight = OuterRect.Bottom - OuterRect.Top;
  m.BoxBlock = SaveBlock(Block);
  m.BoxViewportReads = ViewportReads;
}

Boolean TElement::ReuseBoxes(TFlow* Flow) {
  TLayoutMemo* m = FLayoutMemo.get();
  if (!m || !m->Valid || m->LinesOnly || !m->BoxTaken || FEditStamp > m->BoxStamp || !FSubtreePlain ||
      !ReuseUnit())
    return false;
  if (Container != m->Container || Container->SizeFlags != m->BoxContainerFlags ||
      Container->InnerWidth != m->BoxContainerWidth || !SameView(*m, Document))
    return false;
  THtLineBlock* b = FirstRun();
  if (!b || LineBlocks->Count() != 1) return false;
  RestoreBoxStep();
  NoteKeptViewportReads(*m);
  (void)Flow->AddBlock(b);
  return true;
}

void TElement::RestoreBoxStep() {
  const TLayoutMemo* m = FLayoutMemo.get();
  // What the box step gave the box last time; its subtree keeps what the last layout left.
  SizeFlags = m->BoxSizeFlags;
  InnerWidth = m->BoxInnerWidth;
  InnerHeight = m->BoxInnerHeight;
  ContentWidth = m->BoxContentWidth;
  ContentHeight = m->BoxContentHeight;
  OuterRect.Right = OuterRect.Left + m->BoxOuterWidth;
  OuterRect.Bottom = OuterRect.Top + m->BoxOuterHeight;
  RestoreBlock(FirstRun(), m->BoxBlock);
  Flags.Exclude(efSpellChecked);
  FReuseArmed = true;
}

// ---- Lines kept from pass to pass ---------------------------------------------------------------------------------

Boolean TElement::KeepsLines() {
  THtDocument* D = Document;
  if (!SelfFlow || !FStyle || !D || D == this || D->Paged || D->SizingElement || D->DragElement || IsTextNode() ||
      IsReplacedElement())
    return false;
  const TBaseElementStyle* s = FStyle.get();
  if (s->Display() != dsBlock || Before || After || FOverflow || Flags.Contains(efVertical) || ColumnCount() > 1)
    return false;
  if (s->Position() != epStatic || s->Float() != fNone || s->HasTransform() || s->OverflowX() != eoVisible ||
      s->OverflowY() != eoVisible || s->WritingMode() != wmHorizontalTB)
    return false;
  // A first child's top margin that passes through the box reaches further up, and the first line is not broken
  // again: only the body, where that margin stops, takes it in (and gets it back when its lines are kept).
  return D->BodyElement == this || (!MarginCollapsible(0) && !MarginCollapsible(2));
}

void TElement::ContentOrigin(Single& X, Single& Y) {
  GetRealOrigin(X, Y);
  X = X + OuterRect.Left + LeftDelta();
  Y = Y + OuterRect.Top + TopDelta();
}

Boolean TElement::KeptInLines(TElement* Owner) {
  if (IsTextNode() || !FStyle || FReuseArmed || Container != Owner || LineBlocks->Count() != 1) return false;
  const TLayoutMemo* m = FLayoutMemo.get();
  if (!m || !m->Valid || !m->BoxTaken || FEditStamp > m->BoxStamp || !FSubtreePlain || !ReuseUnit()) return false;
  // As ReuseBoxes asks (the view is the owner's to compare, once).
  return m->Container == Owner && m->BoxContainerFlags == Owner->SizeFlags &&
         m->BoxContainerWidth == Owner->InnerWidth;
}

Integer TElement::KeepLinePrefix() {
  TFlow& F = *SelfFlow;
  TFlowResume* R = F.Resume.get();
  if (!R) return 0;
  R->From = 0;
  // The changes noted since the last box step; from here on the next ones are noted.
  std::vector<const THtNode*> changed;
  changed.swap(R->Changed);
  const Boolean overflowed = R->Overflowed;
  R->Overflowed = false;
  if (!R->Valid || !FNodes || !KeepsLines() || R->BoxWidth != InnerWidth || R->BoxFlags != SizeFlags ||
      R->TextIndent != F.TextIndent || !(R->BoxView == ViewKey(Document)))
    return 0;
  Integer n = std::min({FNodes->Count(), static_cast<Integer>(R->Boxes.size()), static_cast<Integer>(R->Lines.size()),
                        F.LineCount()});
  Integer r = 0;
  const UInt64 reorders = ChildReorderCount();
  Boolean askAll = overflowed || R->ReorderCount != reorders;
  if (!askAll) {
    // A child that is the one its line held, could be kept then and saw no change since stands as it stood: the
    // head of such lines ends at the first line of a child that changed, left, or has a child put in before it.
    r = std::min(n, R->Matched);
    for (const THtNode* c : changed)
      if (const auto at = R->LineOf.find(c); at != R->LineOf.end()) r = std::min(r, at->second);
    AddChildWalkSteps(static_cast<Int64>(changed.size()) + 1);
    // A node put in or taken out without its parent hearing of it (not an element) shifts the last kept child.
    if (r > 0 && FNodes->GetNode(r - 1) != R->Lines[static_cast<size_t>(r - 1)].Child) {
      askAll = true;
      r = 0;
    }
  }
  if (askAll) {
    // Too many changes to note: every child is asked.
    THtLineBlock* last = nullptr;
    for (; r < n; ++r) {
      TElement* e = AsElement(FNodes->GetNode(r));
      if (!e || !e->KeptInLines(this) || !(e->FLayoutMemo->View == R->BoxView)) break;
      THtLineBlock* b = e->FirstRun();
      const THtLineInfo& L = F.Lines[static_cast<size_t>(r)];
      if (!L.IsBlock || L.FirstBox != b || b->Line != r || b->PreviousBlock() != last) break;
      last = b;
    }
    AddChildWalkSteps(r + 1);
    R->ReorderCount = reorders;
  }
  if (r > 0) {
    THtLineBlock* first = F.Lines[0].FirstBox;
    THtLineBlock* last = F.Lines[static_cast<size_t>(r - 1)].FirstBox;
    // As ReuseBoxes: the words of a kept box are checked again after the layout (only a host that checks them
    // reads the mark).
    if (Document->OnSpellCheck || Document->SpellChecking)
      for (Integer i = 0; i < r; ++i) AsElement(FNodes->GetNode(i))->Flags.Exclude(efSpellChecked);
    F.KeepHead(first, last, R->Boxes[static_cast<size_t>(r - 1)]);
  }
  R->From = r;
  return r;
}

Boolean TElement::KeepableInLines(TElement* Owner, THtLineBlock* Block, Integer Line) {
  if (!KeptInLines(Owner) || !(FLayoutMemo->View == ViewKey(Document)) || FirstRun() != Block || Block->Line != Line)
    return false;
  // The block before is the previous line's: the chain holds one block per line.
  THtLineBlock* prev = Block->PreviousBlock();
  return Line == 0 ? prev == nullptr
                   : Owner->SelfFlow->LineCount() >= Line && prev == Owner->SelfFlow->Lines[static_cast<size_t>(Line - 1)].FirstBox;
}

void TElement::NoteBoxKey(TFlowResume& R, Integer Kept) {
  R.Valid = false;
  R.Boxes.resize(static_cast<size_t>(Kept));
  R.BoxWidth = InnerWidth;
  R.BoxFlags = SizeFlags;
  R.TextIndent = SelfFlow->TextIndent;
  R.BoxView = ViewKey(Document);
}

void TElement::NoteLinesKey(TFlowResume& R, Single Width, Single Height, Cardinal SizeFlagsAtStart) {
  R.Width = Width;
  R.Height = Height;
  R.Flags = SizeFlagsAtStart;
  R.View = ViewKey(Document);
  R.MarginTop = MarginTop;
  ContentOrigin(R.OriginX, R.OriginY);
  R.Valid = KeepsLines() && NoFloatsAround(this) && FNodes &&
            static_cast<Integer>(R.Boxes.size()) == FNodes->Count();
}

Boolean TElement::ResumeKeptLines() {
  TFlow& F = *SelfFlow;
  TFlowResume& R = *F.Resume;
  const Integer r = R.From;
  R.From = 0;
  Boolean keep = KeepsLines() && InnerWidth == R.Width && InnerHeight == R.Height &&
                 SizeFlags == R.Flags && R.View == ViewKey(Document) && NoFloatsAround(this) &&
                 r <= F.LineCount() && r <= static_cast<Integer>(R.Lines.size());
  if (keep) {
    // The first line, kept, gave the body the top margin it passed through last time.
    const Single margin = MarginTop;
    if (MarginTop != R.MarginTop) {
      MarginTop = R.MarginTop;
      CalcRects();
    }
    Single x = 0, y = 0;
    ContentOrigin(x, y);
    keep = x == R.OriginX && y == R.OriginY;
    if (!keep && MarginTop != margin) {
      MarginTop = margin;
      CalcRects();
    }
  }
  if (!keep) {
    // The kept children take what the box step would have given them, and all lines are broken.
    for (Integer i = 0; i < r; ++i) {
      TElement* e = AsElement(FNodes->GetNode(i));
      e->RestoreBoxStep();
      e->BeforeCalcLayout();
    }
    PrepareSelfFlow();
    return false;
  }
  // The old last line gave part of its height to the owner's bottom margin; it is no longer the last.
  if (R.FinishLine == r - 1) F.Lines[static_cast<size_t>(r - 1)].Height += R.FinishCut;
  F.Lines.resize(static_cast<size_t>(r) + 1);
  return true;
}

Boolean TElement::ReuseLayout(Boolean& Result) {
  TLayoutMemo& m = *FLayoutMemo;
  THtLineBlock* First = FirstRun();
  TStyledHTMLNode* C = Container;
  if (!First || C != m.Container || C->InnerWidth != m.ContainerWidth || C->InnerHeight != m.ContainerHeight ||
      C->SizeFlags != m.ContainerFlags || !NoFloatsAround(C) || !SameView(m, Document) ||
      MarginTop != m.MarginTopIn || MarginBottom != m.MarginBottomIn || MarginLeft != m.MarginLeftIn ||
      MarginRight != m.MarginRightIn)
    return false;
  // The subtree's growth of the document moves with the box: only whole-pixel moves are taken.
  Single ax, ay;
  GetRealOrigin(ax, ay);
  ax = ax + First->Left + m.Outer.Left;
  ay = ay + First->Top + m.Outer.Top;
  if ((ax != m.AnchorX || ay != m.AnchorY) &&
      !(WholeAndSmall(ax) && WholeAndSmall(ay) && WholeAndSmall(m.AnchorX) && WholeAndSmall(m.AnchorY) &&
        WholeAndSmall(m.ExtentX) && WholeAndSmall(m.ExtentY)))
    return false;
  Flags.Exclude(efVMProcessed);
  SizeFlags = m.SizeFlags;
  VDelta = m.VDelta;
  OuterRect = TRectF{First->Left + m.Outer.Left, First->Top + m.Outer.Top, First->Left + m.Outer.Right,
                     First->Top + m.Outer.Bottom};
  CalcRects();
  InnerWidth = m.InnerWidth;
  InnerHeight = m.InnerHeight;
  ContentWidth = m.ContentWidth;
  ContentHeight = m.ContentHeight;
  RestoreBlock(First, m.Block);
  THtDocument* D = Document;
  if (m.ExtentX != NoExtent) D->ContentWidth = std::max(D->ContentWidth, m.ExtentX + (ax - m.AnchorX));
  if (m.ExtentY != NoExtent) D->ContentHeight = std::max(D->ContentHeight, m.ExtentY + (ay - m.AnchorY));
  // Kept for the next pass as it stands (the anchor moved with the box).
  m.ExtentX = m.ExtentX == NoExtent ? NoExtent : m.ExtentX + (ax - m.AnchorX);
  m.ExtentY = m.ExtentY == NoExtent ? NoExtent : m.ExtentY + (ay - m.AnchorY);
  m.AnchorX = ax;
  m.AnchorY = ay;
  m.View = ViewKey(Document);
  NoteKeptViewportReads(m);
  Result = m.Result;
  return true;
}

void TElement::RememberLayout(Boolean Result, Single LocalWidth, Single LocalHeight, Int64 Stamp,
                              Boolean MarginsKept) {
  TLayoutMemo* m = FLayoutMemo.get();
  THtLineBlock* First = FirstRun();
  if (!m || !m->BoxTaken || !First || !MarginsKept || !FSubtreePlain || !ReuseUnit()) {
    if (m) m->Valid = false;
    return;
  }
  // A first or last block line of the own flow passes margins through this box: its layout then depends on its
  // neighbours, and it stands as it stood only while every line before it does.
  m->LinesOnly = SelfFlow && SelfFlow->LineCount() > 0 &&
                 ((SelfFlow->Lines.front().IsBlock && MarginCollapsible(0)) ||
                  (SelfFlow->Lines.back().IsBlock && MarginCollapsible(2)));
  m->Valid = true;
  m->ViewportFree = gViewportReads.load(std::memory_order_relaxed) == m->BoxViewportReads && !InFlexLines();
  m->Stamp = Stamp;
  m->Result = Result;
  m->SizeFlags = SizeFlags;
  m->InnerWidth = InnerWidth;
  m->InnerHeight = InnerHeight;
  m->ContentWidth = ContentWidth;
  m->ContentHeight = ContentHeight;
  m->VDelta = VDelta;
  m->Outer = TRectF{OuterRect.Left - First->Left, OuterRect.Top - First->Top, OuterRect.Right - First->Left,
                    OuterRect.Bottom - First->Top};
  m->Block = SaveBlock(First);
  Single rl, rt;
  GetRealOrigin(rl, rt);
  m->AnchorX = rl + OuterRect.Left;
  m->AnchorY = rt + OuterRect.Top;
  m->ExtentX = LocalWidth;
  m->ExtentY = LocalHeight;
}

// ---- Preparation ----------------------------------------------------------------------------------------------

void TElement::ResolveMargins() {
  TBaseElementStyle* s = Style();
  const TDisplayStyle d = s ? s->Display() : dsInline;
  if (s && s->GeneralProps.Contains(cgMargin) && d != dsTableRow && d != dsTableRowGroup && d != dsTableCell) {
    // An inline element keeps its vertical margins as they are: they take no room.
    if (d != dsInline) {
      MarginTop = s->MarginTopPx();
      MarginBottom = s->MarginBottomPx();
    }
    MarginRight = s->MarginRightPx();
    MarginLeft = s->MarginLeftPx();
    if (Flags.Contains(efVertical)) {
      std::swap(MarginTop, MarginLeft);
      std::swap(MarginBottom, MarginRight);
    }
  } else {
    MarginTop = MarginRight = MarginBottom = MarginLeft = 0;
  }
}

void TElement::PrepareSelfFlow() {
  TFlow& F = *SelfFlow;
  // Hidden blocks at the end of the chain take no part in the new pass.
  while (F.LastBlock && F.LastBlock->Flags.Contains(trfHidden) && F.LastBlock->PreviousBlock()) {
    THtLineBlock* Prev = F.LastBlock->PreviousBlock();
    Prev->SetNextBlock(nullptr);
    F.LastBlock = Prev;
  }
  F.FirstNonPrintedBlock = F.FirstBlock;
  F.ProcessedMarks = -1;
  F.HungBlanks = -1;
  F.Line = 0;
  F.ContentHeight = 0;
  F.StartY = 0;
  F.CurY = VDelta;
  // Lines kept by the box step stay as they are until the line breaking resumes after them.
  if (F.Resume) {
    if (F.Resume->From > 0) return;
    F.Resume->Valid = false;
  }
  F.Lines.assign(1, THtLineInfo());
  const Single lh = LineHeightPx(Style());
  F.Lines[0].Height = lh;
  F.CurX = static_cast<Single>(F.TextIndent);
  const Single h = std::max<Single>(1, lh);
  F.Lines[0].LeftOffset = RoundPx(GetLeft(0, h) + static_cast<Single>(F.TextIndent));
  F.Lines[0].RightOffset = RoundPx(GetRight(0, h));
}

void TElement::BeforeCalcLayout() {
  StartFlexPass();
  StartPage = -1;
  Flags.Exclude(efPBBeforeProcessed);
  Flags.Exclude(efPBAfterProcessed);
  ResolveMargins();
  if (FReuseArmed) {
    // A kept subtree: its flows and lines stay as the last layout left them.
    if (THtLineBlock* b = FirstRun()) b->Flags.Exclude(trfProcessed);
    return;
  }
  if (FLayoutMemo) FLayoutMemo->Valid = false;
  FFlexMemo.reset();
  if (SelfFlow) PrepareSelfFlow();
  if (THtLineBlock* b = FirstRun()) {
    b->Flags.Exclude(trfProcessed);
    // A flex item is measured before its container places it, and its height is read back from its edges: measured
    // where the last pass left it, far from the origin, the sum and difference round otherwise than in a first
    // layout. It starts where a first layout starts it.
    if (IsFlexItem()) {
      b->Left = b->Top = 0;
      MoveOuterTo(this, 0, 0);
    }
  }
  if (TElement* b = AsElement(Before)) b->BeforeCalcLayout();
  // Children whose lines the box step kept are left as the last pass left them.
  const Integer kept = SelfFlow && SelfFlow->Resume ? SelfFlow->Resume->From : 0;
  // The list as it stands: asking for Elements() would give every leaf (each letter, each line break) an empty list
  // of its own that it keeps for its life.
  if (THtNodeList* L = ChildNodeList())
    for (Integer k = kept; k < L->Count(); ++k) {
      TElement* C = AsElement(L->GetNode(k));
      if (C && !(C->Style() && C->Style()->Display() == dsNone)) C->BeforeCalcLayout();
    }
  if (TElement* a = AsElement(After)) a->BeforeCalcLayout();
}

// ---- Layout of one element ------------------------------------------------------------------------------------

Boolean TElement::CalcLayout() {
  const TFlexLayoutEntry entry;
  ForgetFlexKeys(this, true);
  Flags.Exclude(efVMProcessed);
  TBaseElementStyle* s = Style();
  const TDisplayStyle d = s ? s->Display() : dsInline;
  if (d == dsInline || d == dsNone) return true;
  if (FReuseArmed) {
    FReuseArmed = false;
    Boolean kept = true;
    if (FLayoutMemo && FLayoutMemo->Valid && !FLayoutMemo->LinesOnly && ReuseLayout(kept)) return kept;
    // The width or the surroundings changed after all: the skipped box step and preparation run now.
    if (FLayoutMemo) FLayoutMemo->Valid = false;
    CalcBoxes(nullptr);
    BeforeCalcLayout();
  }
  if (!FLayoutMemo || !Document) return CalcLayoutSteps();
  // A box that may be kept next time: what its subtree adds to the document's scrollable area is gathered apart.
  FLayoutMemo->Container = Container;
  FLayoutMemo->ContainerWidth = Container ? Container->InnerWidth : 0;
  FLayoutMemo->ContainerHeight = Container ? Container->InnerHeight : 0;
  FLayoutMemo->ContainerFlags = Container ? Container->SizeFlags : 0;
  FLayoutMemo->View = ViewKey(Document);
  FLayoutMemo->MarginTopIn = MarginTop;
  FLayoutMemo->MarginBottomIn = MarginBottom;
  FLayoutMemo->MarginLeftIn = MarginLeft;
  FLayoutMemo->MarginRightIn = MarginRight;
  const Boolean floatsFree = NoFloatsAround(Container);
  const Int64 stamp = gEditCount.fetch_add(1, std::memory_order_relaxed) + 1;
  THtDocument* D = Document;
  const Single savedW = D->ContentWidth, savedH = D->ContentHeight;
  D->ContentWidth = D->ContentHeight = NoExtent;
  const Boolean result = CalcLayoutSteps();
  const Single localW = D->ContentWidth, localH = D->ContentHeight;
  D->ContentWidth = std::max(savedW, localW);
  D->ContentHeight = std::max(savedH, localH);
  const Boolean marginsKept = MarginTop == FLayoutMemo->MarginTopIn && MarginBottom == FLayoutMemo->MarginBottomIn &&
                              MarginLeft == FLayoutMemo->MarginLeftIn && MarginRight == FLayoutMemo->MarginRightIn;
  RememberLayout(result, localW, localH, stamp, marginsKept && floatsFree && NoFloatsAround(Container));
  return result;
}

Boolean TElement::CalcLayoutSteps() {
  TBaseElementStyle* s = Style();
  const TDisplayStyle d = s->Display();
  CalcSizeFlags(false);
  VDelta = 0;
  if (Document && Document->Paged && SelfFlow) {
    // Every block not yet printed is laid out afresh; the walk ends once it has cleared as many marks as line
    // breaking has set since the last time (to the end when that is not known).
    TFlow& F = *SelfFlow;
    Integer left = F.ProcessedMarks;
    Int64 steps = 0;
    for (THtLineBlock* b = F.FirstNonPrintedBlock; b && left != 0; b = b->NextBlock()) {
      ++steps;
      if (b->Flags.Contains(trfProcessed)) {
        b->Flags.Exclude(trfProcessed);
        if (left > 0) --left;
      }
    }
    F.ProcessedMarks = 0;
    AddPagingWorkSteps(steps);
  }
  const TElementPosition pos = s->Position();
  const Boolean Floated = s->Float() != fNone;
  if ((SizeFlags & szWidthKnown) == 0 && (pos == epAbsolute || pos == epFixed || Floated) && !s->Width().GetAuto() &&
      (s->Left().GetAuto() || s->Right().GetAuto())) {
    // An out-of-flow box with a width and an open side takes the room its container leaves, at most its content.
    const Single cw = Container ? Container->InnerWidth : 0;
    InnerWidth = cw - OuterDeltaX() - InnerDeltaX();
    if (pos == epAbsolute || pos == epFixed) InnerWidth -= LengthPx(s->Left(), cw) + LengthPx(s->Right(), cw);
    InnerWidth = std::min(InnerWidth, MaxContentWidth());
    InnerWidth = std::max(static_cast<Single>(MinWidth()), std::min(static_cast<Single>(MaxWidth()), InnerWidth));
    SizeFlags |= szWidthFixed | szWidthKnown;
  }
  if (IsTableDisplay(d) || pos == epRunning) {
    if (d == dsTableCell && !s->Height().GetAuto()) InnerHeight = std::max(InnerHeight, s->Height().ToPixels());
  } else {
    if (THtLineBlock* b = FirstRun()) MoveOuterTo(this, b->Left, b->Top);
    CalcBoxSize(InnerDeltaX() + OuterDeltaX(), InnerDeltaY() + OuterDeltaY(), static_cast<Single>(MinWidth()),
                static_cast<Single>(MaxWidth()));
  }
  return CalcContentLayout(true, true);
}

void TElement::SizeFirstRun(THtLineBlock* First, TDisplayStyle D) {
  First->SetXSize(CalcWidth());
  First->SetYSize(D == dsInline || IsInlineBox(D) ? InnerHeight + InnerDeltaY() + BorderTop + BorderBottom
                                                  : CalcHeight());
}

Single TElement::InlineBoxBaseline(THtLineBlock* First) {
  if (IsReplacedElement()) return First->LogicalHeight * (First->VAlign == vaMiddle ? 0.5f : 1.0f);
  // The baseline of the last line of text, in the box or in the last in-flow block that has one.
  Single baseline = 0;
  if (LastLineBaseline(baseline, 0)) return std::min(First->LogicalHeight, baseline);
  // Without a line of text the baseline is the bottom margin edge.
  return FiniteLength(static_cast<double>(First->LogicalHeight) + MarginBottom);
}

Boolean TElement::LastLineBaseline(Single& Baseline, Integer Depth) {
  // Nested blocks are looked into only so deep: a message's nesting must not make each inline box cost its depth.
  if (!SelfFlow || SelfFlow->LineCount() <= 0 || Depth > 32) return false;
  for (THtLineBlock* b = SelfFlow->LastBlock; b; b = b->PreviousBlock()) {
    if (!b->Flags.Contains(trfOutofFlow)) {
      if (b->IsText()) {
        if (!b->Flags.Contains(trfBlank)) {
          const Integer ln = std::clamp(b->Line, 0, SelfFlow->LineCount() - 1);
          const THtLineInfo& L = SelfFlow->Lines[static_cast<size_t>(ln)];
          Baseline = L.Y + L.Ascent + PaddingTop + BorderTop;
          return true;
        }
      } else if (TElement* child = b->E; child && child != this && child->Parent() == this) {
        // An in-flow block child: its last line, measured from its border box, which stands at its margin box.
        const TBaseElementStyle* cs = child->BaseStyle();
        const TDisplayStyle cd = cs ? cs->Display() : dsNone;
        Single inner = 0;
        if ((cd == dsBlock || cd == dsListItem) && cs->Float() == fNone && child->LastLineBaseline(inner, Depth + 1)) {
          Baseline = b->Top + child->MarginTop + inner + PaddingTop + BorderTop;
          return true;
        }
      }
    }
    if (b == SelfFlow->FirstBlock) break;
  }
  return false;
}

Single TElement::FontAscent() {
  TElementStyle* s = Style();
  THtFont* f = s ? s->GetFont() : nullptr;
  return f ? f->Ascent : 0;
}

Boolean TElement::LayContentOut(Boolean ARecalcFloats, Boolean AUpdateHeight) {
  ForgetFlexKeys(this, true);
  const TOriginScope origin(this);
  Boolean Result = true;
  THtLineBlock* First = FirstRun();
  if (!First) return Result;
  TBaseElementStyle* s = Style();
  const TDisplayStyle d = s ? s->Display() : dsInline;
  const TElementPosition pos = s ? s->Position() : epStatic;
  const Boolean Floated = s && s->Float() != fNone;
  // Trailing spaces hung at the end of a line last pass get their width back.
  // Kept lines hold block boxes only: the walk starts after them.
  // In paged output the walk starts at the first block not yet printed (the lines before it stand on earlier pages
  // and are never broken again) and ends once it has found as many hung blanks as line breaking has hung since the
  // last time: a walk to the end on every page would make paging quadratic.
  if (SelfFlow) {
    TFlow& F = *SelfFlow;
    THtLineBlock* from = F.FirstBlock;
    Integer left = -1;
    // (Only horizontal lines hang their blanks by a negative width: a vertical flow is walked to the end.)
    const Boolean paged = Document && Document->Paged && F.FirstNonPrintedBlock && !Flags.Contains(efVertical) &&
                          (!s || s->WritingMode() == wmHorizontalTB);
    if (const TFlowResume* R = F.Resume.get(); R && R->From > 0 && R->From <= F.LineCount()) {
      from = F.Lines[static_cast<size_t>(R->From - 1)].FirstBox;
    } else if (paged) {
      from = F.FirstNonPrintedBlock;
      left = F.HungBlanks;
    }
    Int64 steps = 0;
    for (THtLineBlock* b = from; b && b != F.LastBlock && left != 0; b = b->NextBlock()) {
      ++steps;
      if (b->Flags.Contains(trfSpace) && b->XSize() < 0) {
        b->SetXSize(-b->XSize());
        if (left > 0) --left;
      }
    }
    F.HungBlanks = paged ? 0 : -1;
    AddPagingWorkSteps(steps);
  }
  SizeFirstRun(First, d);
  if ((d == dsInlineBlock || d == dsFlex || d == dsInlineFlex) && SelfFlow && !IsOutOfFlowPosition(pos) &&
      !Floated && s->OverflowX() == eoVisible && s->Width().GetAuto() && SelfFlow->MinWidth > InnerWidth) {
    InnerWidth = SelfFlow->MinWidth;
    OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  }
  if ((d == dsBlock || d == dsListItem || d == dsTableRowGroup) && !IsTextNode() && !IsBlockContainer())
    MoveOuterTo(this, First->Left, First->Top);
  if (SelfFlow && d != dsTableRow && d != dsTableRowGroup && TableRole() != trTable) {
    ContentHeight = 0;
    CalcRects();
    if (ARecalcFloats) {
      if (TBlockFloats* fm = ExistingFloatMap()) fm->Reset();
      if (!IsTextNode() && !IsBlockContainer() && Container && Container != this && Container->ExistingFloatMap())
        FloatMap().InheritFromContainer();
    }
    if (!IsReplacedElement()) {
      Result = SelfFlow->CalcLines();
    } else {
      SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
      SelfFlow->LastBlocktoPrint = SelfFlow->LastBlock;
    }
    if (AUpdateHeight) UpdateContentHeight();
  }
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
  if (Flags.Contains(efVertical)) OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  CalcRects();
  SizeFirstRun(First, d);
  if (IsInlineBox(d)) {
    First->Ascent = InlineBoxBaseline(First);
  } else if (d != dsTableRowGroup) {
    First->SetXSize(CalcWidth());
    if (First->Flags.Contains(trfBlock)) First->Ascent = First->LogicalHeight;
  }
  if (d == dsTableCell || Flags.Contains(efTableCell)) UpdateVAlign();
  // A scroll bar that appears or goes takes or gives back room: the lines are broken again for the new width,
  // and the bars then measure the content as it now stands.
  const Integer w = VScrollBarWidth();
  UpdateOverflow();
  if (VScrollBarWidth() != w && SelfFlow) {
    CalcRects();
    SelfFlow->CalcLines();
    if (AUpdateHeight && d != dsTableRow && d != dsTableRowGroup && TableRole() != trTable) {
      ContentHeight = std::max(ContentHeight, SelfFlow->ContentHeight);
      UpdateOverflow();
    }
  }
  if (SelfFlow) {
    TRectF& R = SelfFlow->ContentRect;
    R.Left = LeftDelta() + std::min<Single>(R.Left, 0);
    R.Top = TopDelta() + std::min<Single>(R.Top, 0);
    R.Right = std::max(CalcWidth(), R.Right + RightDelta());
    R.Bottom = std::max(CalcHeight(), R.Bottom + BottomDelta());
  }
  return Result;
}

void TElement::UpdateContentHeight() {
  TBaseElementStyle* s = Style();
  ContentHeight = std::max(ContentHeight, SelfFlow->ContentHeight);
  if (s && s->OverflowX() != eoHidden)
    ContentWidth = std::max(ContentWidth, static_cast<Single>(SelfFlow->ContentWidth));
  if ((SizeFlags & szHeightKnown) == 0)
    InnerHeight = ContentHeight;
  else if (s && s->Display() == dsTableCell && !s->Height().GetAuto())
    InnerHeight = std::max(ContentHeight, s->Height().ToPixels() - InnerDeltaY());
  InnerHeight = std::max(static_cast<Single>(MinHeight()), std::min(static_cast<Single>(MaxHeight()), InnerHeight));
}

// ---- Scroll bars ----------------------------------------------------------------------------------------------

void TElement::UpdateOverflow() {
  TBaseElementStyle* s = Style();
  if (!s) return;
  const TElementOverflow ox = s->OverflowX(), oy = s->OverflowY();
  const auto Scrolls = [](TElementOverflow o) { return o == eoScroll || o == eoAuto; };
  if ((Scrolls(ox) || Scrolls(oy)) && !FOverflow && Document && Document->Control) {
    FOverflow = std::make_unique<TOverflowData>(this);
    SetFlag(efHasOverflow, true, true, false);
    NotePaintPrepChanged(this);
  }
  if (!FOverflow) return;
  TOverflowData& O = *FOverflow;
  TScrollBarValues V = O.VValues, H = O.HValues;
  Boolean VVisible = false, HVisible = false;
  if (Scrolls(oy)) {
    const Integer n = std::max(0, RoundPx(InnerHeight));
    V.PageSize = 0;
    V.LargeChange = std::max(1, n);
    if (ContentHeight > InnerHeight) {
      V.Max = std::max({RoundPx(ContentHeight), n, 0});
      V.PageSize = n;
      VVisible = true;
    } else {
      V.Max = V.PageSize = std::max(0, RoundPx(CalcHeight()));
      VVisible = oy == eoScroll;
    }
  }
  Single Room = CalcWidth() - OuterDeltaX();
  if (VVisible && V.Max > V.PageSize) Room -= static_cast<Single>(O.BarThickness(sbVertical));
  if ((ContentWidth - 1 > Room && ox == eoAuto) || ox == eoScroll) {
    const Integer cw = std::max(0, RoundPx(ContentWidth));
    H.PageSize = 0;
    H.LargeChange = cw;
    H.Max = cw;
    H.PageSize = std::max(1, std::min(RoundPx(CalcWidth()), cw));
    HVisible = true;
    if (VVisible) {
      const Integer n = std::max(0, RoundPx(InnerHeight - static_cast<Single>(O.BarThickness(sbHorizontal))));
      V.PageSize = 0;
      V.LargeChange = std::max(1, n);
      V.PageSize = n;
    }
  } else {
    H.Max = H.PageSize;
  }
  O.SetBars(V, H, VVisible, HVisible);
}

void TElement::UpdateVAlign() {
  CalcRects();
  const THtLineBlock* b = FirstRun();
  switch (b ? b->VAlign : vaTop) {
    case vaBaseLine:
    case vaMiddle:
      VDelta = (InnerHeight - ContentHeight) / 2;
      break;
    case vaBottom:
      VDelta = InnerHeight - ContentHeight;
      break;
    default:
      VDelta = 0;
  }
  if (Document && Document->Paged && InnerHeight >= Document->PageBottom()) VDelta = 0;
}

// ---- Placement ------------------------------------------------------------------------------------------------

void TElement::PositionBox(TFlow* Flow) {
  if (IsTextNode()) return;
  THtLineBlock* B = FirstRun();
  TBaseElementStyle* s = Style();
  if (!B || !s) return;
  const TDisplayStyle d = s->Display();
  if (!IsReplacedElement() && d != dsBlock && d != dsInlineBlock && d != dsTable && d != dsListItem && d != dsFlex &&
      d != dsInlineFlex && d != dsInlineTable)
    return;
  // The block of an inline box stands at its margin box already (its alignment took the top margin off).
  if (Flow) MoveOuterTo(this, B->Left, B->Top);
  if (s->Float() != fNone) PlaceFloat(Flow, B);
  const TElementPosition pos = s->Position();
  if (pos == epRelative) {
    // Only left and top move a relative box.
    OffsetRects(LengthPx(s->Left(), Container ? Container->InnerWidth : 0),
                LengthPx(s->Top(), Container ? Container->InnerHeight : 0));
  } else if (IsOutOfFlowPosition(pos)) {
    PlaceOutOfFlow(B);
  }
  OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
  CalcRects();
  if (Flags.Contains(efVisible)) {
    ExtendContentArea();
    if (Document) {
      if (pos == epFixed) Document->Passes().FixedRects.push_back({true, OuterRect});
      if (s->Filter()) {
        TRectF R = OuterRect;
        const Single rl = RealLeft(), rt = RealTop();
        R.Left += rl;
        R.Right += rl;
        R.Top += rt;
        R.Bottom += rt;
        Document->Passes().FixedRects.push_back({false, R});
      }
    }
  }
  B->Left = OuterRect.Left;
  B->Top = OuterRect.Top;
}

void TElement::PlaceFloat(TFlow* Flow, THtLineBlock* B) {
  TStyledHTMLNode* C = Container;
  if (!C || C == this) return;
  TBlockFloats& FM = C->FloatMap();
  TBaseElementStyle* s = Style();
  const Single W = CalcWidth(), H = CalcHeight();
  const Boolean ClearLeft = (s->Clear & 1) != 0, ClearRight = (s->Clear & 2) != 0;
  Single lw = 0, rw = 0;
  Single y = FM.FitTop(W, OuterRect.Top, H, this, lw, rw, ClearLeft, ClearRight);
  const Boolean Left = s->Float() == fLeft;
  Single pw = 0, pb = 0;
  if (Left) {
    // Never beside a float that reaches further in: below the furthest one instead (never up).
    FM.Left.LowestFloat(pw, pb);
    if (pb > y && pw > lw) y = FM.FitTop(W, std::max(y, pb), H, this, lw, rw, ClearLeft, ClearRight);
  } else {
    FM.Right.LowestFloat(pw, pb);
    if (pb > y && pw > rw && y + H > pb) y = FM.FitTop(W, std::max(y, pb), H, this, lw, rw, ClearLeft, ClearRight);
    // A right float that does not fit beside what the current line holds already goes below that line.
    if (Flow && Flow->Line >= 0 && Flow->Line < Flow->LineCount() && Flow->CurX > C->InnerWidth - rw - W) {
      const THtLineInfo& L = Flow->Lines[static_cast<size_t>(Flow->Line)];
      y = std::max(y, L.Y + L.Height);
    }
  }
  const Single x = Left ? lw : C->InnerWidth - rw - W;
  if (x != OuterRect.Left || y != OuterRect.Top) MoveOuterTo(this, x, y);
  FM.AddFloat(this, Document && Document->Paged);
  B->Top = y;
}

void TElement::PlaceOutOfFlow(THtLineBlock* B) {
  THtDocument* Doc = Document;
  TBaseElementStyle* s = Style();
  const TElementPosition pos = s->Position();
  TStyledHTMLNode* Cn = Container;
  TRectF C;
  if (pos == epRunning) {
    const THtPageMargins pm = Doc ? Doc->PageMargins : THtPageMargins();
    const Single pw = Doc ? Doc->PageWidthPixels : 0;
    if (s->RunningBlock() == u"heading") {
      C = TRectF{static_cast<Single>(-pm.Left), 0, pw - static_cast<Single>(pm.Left), static_cast<Single>(pm.Top)};
    } else {
      // The footer area starts at the document's footer offset, which its paging keeps.
      C = TRectF{static_cast<Single>(-pm.Left), Doc ? Doc->FFooterOffset : 0, pw - static_cast<Single>(pm.Left),
                 static_cast<Single>(pm.Bottom)};
      B->Top = 0;
    }
  } else if (pos == epFixed) {
    if (Doc) {
      C = Doc->FViewPortF;
      if (Doc->Paged) C = Shifted(C, static_cast<Single>(Doc->PageMargins.Left), static_cast<Single>(Doc->PageMargins.Top));
      C = Shifted(C, Doc->FDocOffsetX, Doc->FDocOffsetY);
    }
  } else if (Cn) {
    C = Cn->PaddingRect();
    const TBaseElementStyle* cs = Cn->BaseStyle();
    const Boolean Positioned = cs && cs->Position() != epStatic;
    const Boolean CFloated = cs && cs->Float() != fNone;
    if (!Cn->Parent() && !Positioned && !CFloated && !(cs && cs->HasTransform()) && Doc) {
      C = Doc->FViewPortF;
      C.Right -= Cn->MarginLeft;
      C.Bottom -= Cn->MarginTop;
    }
  }
  Single W = C.Right - C.Left, H = C.Bottom - C.Top;
  if (Doc && Doc->BodyElement == this) {
    W = static_cast<Single>(Doc->ScaledClientWidth);
    H = static_cast<Single>(Doc->ScaledClientHeight);
  }
  CalcBoxSize(InnerDeltaX() + OuterDeltaX(), InnerDeltaY() + OuterDeltaY(), static_cast<Single>(MinWidth()),
              static_cast<Single>(MaxWidth()));
  const Single cw = Cn ? Cn->InnerWidth : 0, ch = Cn ? Cn->InnerHeight : 0;
  TMeasure Left = s->Left(), Right = s->Right(), Top = s->Top(), Bottom = s->Bottom();
  if (!Left.GetAuto()) {
    MoveOuterTo(this, LengthPx(Left, cw), OuterRect.Top);
  } else if (!Right.GetAuto()) {
    const Single r = LengthPx(Right, cw);
    MoveOuterTo(this, W - r - CalcWidth(), OuterRect.Top);
    if (OuterRect.Left < 0 && IsReplacedElement() && s->Width().GetAuto()) {
      OuterRect.Right = W - r;
      OuterRect.Left = std::min<Single>(0, OuterRect.Right - static_cast<Single>(MinWidth()));
      CalcRects();
    }
  }
  if (!Top.GetAuto()) {
    MoveOuterTo(this, OuterRect.Left, LengthPx(Top, ch));
  } else if (!Bottom.GetAuto()) {
    const Single b = static_cast<Single>(RoundPx(LengthPx(Bottom, ch)));
    MoveOuterTo(this, OuterRect.Left, (pos == epFixed ? C.Bottom : H) - b - CalcHeight());
  }
}

void TElement::PositionOutOfFlow() {
  TBaseElementStyle* s = Style();
  if (s && IsOutOfFlowPosition(s->Position())) PositionBox(nullptr);
  // The boxes inside are placed from this box as it now stands: its origin is taken once for all of them.
  const TOriginScope origin(this);
  if (TElement* b = AsElement(Before)) b->PositionOutOfFlow();
  if (Flags.Contains(efHasOutOfFlowElements))
    if (TElementList* L = Elements())
      for (Integer k = 0; k < L->Count(); ++k) {
        TElement* C = L->GetElement(k);
        if (!C || C->IsTextNode()) continue;
        TBaseElementStyle* cs = C->Style();
        if (!cs || cs->Display() == dsNone) continue;
        if (C->Flags.Contains(efHasOutOfFlowElements) || IsOutOfFlowPosition(cs->Position()) || cs->Float() != fNone)
          C->PositionOutOfFlow();
      }
  if (TElement* a = AsElement(After)) a->PositionOutOfFlow();
}

void TElement::ExtendContentArea() {
  TBaseElementStyle* s = Style();
  THtDocument* Doc = Document;
  if (!s || !Doc) return;
  const TElementPosition pos = s->Position();
  const TDisplayStyle d = s->Display();
  if (pos == epFixed || pos == epRunning || d == dsInline || d == dsInlineBlock || d == dsTableCell) return;
  TRectF R = BorderRect();
  // Boxes inside a scrolling or clipping container grow that container's content, not the document's.
  const TContentGrowth growth = ContentGrowthIn(Container, Doc);
  if (growth.None()) return;
  const Boolean GrowX = growth.X, GrowY = growth.Y;
  if (SelfFlow && d != dsTable) {
    const TRectF& CR = SelfFlow->ContentRect;
    R.Left = std::min(R.Left, CR.Left);
    R.Top = std::min(R.Top, CR.Top);
    if (s->OverflowX() == eoVisible) R.Right = std::max(R.Right, CR.Right);
    if (s->OverflowY() == eoVisible) R.Bottom = std::max(R.Bottom, CR.Bottom);
  }
  Single rl, rt;
  GetRealOrigin(rl, rt);
  R = Shifted(R, rl, rt);
  if (CalcTransformMatrix(rl, rt) && !(M.Flags == mfIdentity)) {
    // A huge scale takes a box's corners beyond what a Single holds; the content area stays within the size limit.
    R = M.TransformRect(R);
    R = TRectF{FiniteLength(R.Left), FiniteLength(R.Top), FiniteLength(R.Right), FiniteLength(R.Bottom)};
  }
  if (GrowX) Doc->ContentWidth = std::max(Doc->ContentWidth, R.Right - Doc->LeftDelta());
  if (GrowY) Doc->ContentHeight = std::max(Doc->ContentHeight, R.Bottom - Doc->TopDelta());
  R = Shifted(R, -rl, -rt);
  if (TElement* c = ContainerOf(this); c && c != this && c->SelfFlow) c->SelfFlow->UpdateContentRect(R);
}

}  // namespace ht
