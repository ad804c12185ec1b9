// Flexible boxes: the items of a flex container are collected into flex lines, given a base size, wrapped when
// allowed, grown or shrunk along the main axis, placed, aligned on the cross axis, and the lines finally share the
// container's extra height. Text directly inside a flex container takes no part; items keep document order.
#include "layout/flex_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "css/css_block_floats.h"
#include "css/css_computed_style.h"
#include "css/css_styled_node.h"
#include "layout/element.h"
#include "layout/element_style.h"
#include "document/document.h"
#include "layout/element_layout_helpers.h"
#include "layout/flow.h"
#include "layout/layout_memo.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {
thread_local Int64 tFlexLayoutRuns = 0;
thread_local Int64 tFlexKeyWalkSteps = 0;
thread_local Boolean tFlexLayoutSkips = true;
// The key of the state of everything below a flex container, as a layout of an ancestor or of the container itself
// last found it: a nested container's key then costs its own state, not its whole subtree again. Kept for the
// thread's current layout pass while no layout, box step or size pass of the container or of anything below it has
// run since (each of those drops the keys of the element and of all the containers around it).
struct TBelowKey {
  UInt64 A = 0, B = 0;
  // The container's own state (as its own sizes left it) under which a size pass of its children changed nothing
  // below it: while the key is kept and the container's state is that again, the children's pass is skipped.
  Boolean Sized = false;
  UInt64 SizedA = 0, SizedB = 0;
};
thread_local std::unordered_map<const TElement*, TBelowKey> tBelowKeys;
// Layouts under way on this thread: a layout entered from outside any other starts a new pass, so no key kept
// before it (the state may have been painted or edited since) is taken in it.
thread_local Integer tLayoutDepth = 0;
// Flex containers laying their items out (TFlow::CalcFlexLines) on this thread.
thread_local Integer tFlexLinesDepth = 0;
struct TFlexLinesScope {
  TFlexLinesScope() { ++tFlexLinesDepth; }
  ~TFlexLinesScope() { --tFlexLinesDepth; }
  TFlexLinesScope(const TFlexLinesScope&) = delete;
  TFlexLinesScope& operator=(const TFlexLinesScope&) = delete;
};
// Whether the keys of the state below containers are checked against a walk of the whole subtree each time one is
// taken: set by SetFlexKeyCheck, or for a whole process by TAMBERLOOK_FLEX_KEY_CHECK=1, which also aborts at the
// first key found kept past a change.
Boolean CheckFromEnvironment() {
  static const Boolean on = [] {
    const char* v = std::getenv("TAMBERLOOK_FLEX_KEY_CHECK");
    return v && *v && *v != '0';
  }();
  return on;
}
thread_local Boolean tCheckKeys = CheckFromEnvironment();
thread_local Int64 tKeyMismatches = 0;

}  // namespace

void NoteFlexKeyMismatch(const char* What, TElement* E) {
  ++tKeyMismatches;
  std::fprintf(stderr, "%s <%s>\n", What, Utf16ToUtf8(E->Tag()).c_str());
  if (CheckFromEnvironment()) std::abort();
}
Boolean FlexKeyChecking() { return tCheckKeys; }

Int64 FlexLayoutRuns() { return tFlexLayoutRuns; }
Int64 FlexKeyWalkSteps() { return tFlexKeyWalkSteps; }
void SetFlexLayoutSkips(Boolean On) { tFlexLayoutSkips = On; }
void SetFlexKeyCheck(Boolean On) { tCheckKeys = On || CheckFromEnvironment(); }
Int64 FlexKeyMismatches() { return tKeyMismatches; }

// ---- The arithmetic of one line -------------------------------------------------------------------------------

void TFlexLineSizes::Add(const TFlexItemSize& Item) {
  TFlexItemSize it = Item;
  it.Size = FiniteLength(it.Size);
  it.MinSize = FiniteLength(it.MinSize);
  it.Grow = std::max<Single>(0, FiniteLength(it.Grow));
  it.Shrink = std::max<Single>(0, FiniteLength(it.Shrink));
  GrowSum += it.Grow;
  ShrinkSum += it.Shrink;
  Total += it.Size;
  Items.push_back(it);
}

void TFlexLineSizes::Distribute(TCSSJustifyContent Justify) {
  MainSize = FiniteLength(MainSize);
  const Single Free = MainSize - Total;
  const auto n = static_cast<Single>(Items.size());
  Start = Gap = 0;
  switch (Justify) {
    case jcFlexEnd:
      Start = Free;
      break;
    case jcCenter:
      Start = std::max<Single>(0, Free / 2);
      break;
    case jcSpaceBetween:
      Gap = std::max<Single>(0, Free / (Items.size() < 2 ? 1 : n - 1));
      break;
    case jcSpaceAround:
      // Each item has half a gap on either side: a whole gap between two items, half a gap at the ends.
      Gap = std::max<Single>(0, Free / n);
      Start = Gap / 2;
      break;
    default:
      break;
  }
  GrowShare = ShrinkShare = 0;
  if (GrowSum > 0 && MainSize > Total) {
    GrowShare = Free / GrowSum;
    Start = Gap = 0;
  }
  if (ShrinkSum > 0 && Total > MainSize) {
    ShrinkShare = (Total - MainSize) / ShrinkSum;
    Start = Gap = 0;
  }
  Overflow = Total - MainSize;
}

void TFlexLineSizes::FlexResolve(Boolean PercentOnly) {
  const size_t n = Items.size();
  // Every round that does not end the loop freezes at least one more item (otherwise the unfrozen items take the
  // whole overflow and it is gone), so n + 1 rounds always suffice; the cap only guards against rounding noise.
  for (size_t round = 0; round <= n + 1; ++round) {
    const Single Before = Overflow;
    for (size_t k = 0; k < n; ++k) {
      TFlexItemSize& it = Items[Reverse ? n - 1 - k : k];
      if ((PercentOnly && !it.PercentBasis) || it.Frozen) continue;
      const Single Old = it.Size;
      // A definite width is the item's basis: it still grows by its factor, but never shrinks below it.
      if (GrowShare != 0 && it.Grow != 0 && !it.Grown) {
        // The grow share divides the free space by the grow sum of all items: each takes it once, also when
        // the percentage items were grown by a pass of their own.
        it.Size += it.Grow * GrowShare;
        it.Grown = true;
      }
      if (ShrinkShare != 0 && it.Shrink != 0 && !it.Fixed) {
        it.Size -= ShrinkShare * it.Shrink;
        if (it.Size < it.MinSize) {
          // Clamped at its minimum: the item leaves the shrink sum once and for all, so that the next round
          // shares the overflow it could not take among the other items.
          it.Size = it.MinSize;
          it.Frozen = true;
          ShrinkSum = std::max<Single>(0, ShrinkSum - it.Shrink);
        }
      }
      Overflow -= Old - it.Size;
    }
    if (!(Overflow < Before)) break;
    GrowShare = 0;
    ShrinkShare = ShrinkSum > 0 ? std::max<Single>(0, Overflow / ShrinkSum) : 0;
    if (!(Overflow > 0) || ShrinkShare == 0) break;
  }
}

void TFlexLineSizes::Resolve() {
  FlexResolve(true);
  if (Overflow != 0) FlexResolve(false);
}

Single TFlexLineSizes::FirstPosition(TCSSJustifyContent Justify) const {
  // The resolved sizes add up to MainSize + Overflow: packing them at the end starts at -Overflow, which is
  // MainSize - Total when nothing flexed, and 0 when grown items fill the line.
  if (Justify == jcFlexStart && Reverse) return -Overflow;
  return Start;
}


// ---- Flex containers ------------------------------------------------------------------------------------------

namespace {

struct TPlacedItem {
  TElement* E;
  Integer Line;
};

// The item's own align-self when it declares one, else the container's align-items.
TCSSAlignItems ItemAlign(TElement* E, TCSSAlignItems ContainerAlign) {
  TBaseElementStyle* s = E->Style();
  return s && s->OwnProp(cspAlignSelf) ? s->AlignSelf() : ContainerAlign;
}

// Moves an item's outer rectangle to Top, keeping its height.
void MoveTop(TElement* E, Single Top) { E->OffsetRects(0, Top - E->OuterRect.Top); }

// Cross alignment of an item of a row line whose top is Y and height H. True when the item was stretched.
Boolean AlignInRow(TElement* E, TCSSAlignItems Align, Single Y, Single H, Boolean MoveStretched) {
  Boolean Stretched = false;
  switch (Align) {
    case aiFlexStart:
      MoveTop(E, Y);
      break;
    case aiFlexEnd:
      MoveTop(E, Y + H - E->CalcHeight());
      break;
    case aiCenter:
      MoveTop(E, Y + (H - E->CalcHeight()) / 2);
      break;
    case aiNormal:
    case aiStretch:
      if (MoveStretched) MoveTop(E, Y);
      E->OuterRect.Bottom = E->OuterRect.Top + H;
      E->CalcRects();
      E->CalcContentLayout(false, false);
      Stretched = true;
      break;
    default:
      break;
  }
  E->CalcRects();
  if (THtLineBlock* b = E->FirstRun()) {
    b->Top = E->OuterRect.Top;
    b->LogicalHeight = E->CalcHeight();
  }
  return Stretched;
}

// Cross alignment of an item of a column at X whose width is W. True when the item was stretched.
Boolean AlignInColumn(TElement* E, TCSSAlignItems Align, Single X, Single W) {
  Boolean Stretched = false;
  const Single w = E->CalcWidth();
  auto MoveLeft = [E](Single Left) { E->OffsetRects(Left - E->OuterRect.Left, 0); };
  switch (Align) {
    case aiFlexStart:
      MoveLeft(X);
      break;
    case aiFlexEnd:
      MoveLeft(X + W - w);
      break;
    case aiCenter:
      MoveLeft(X + (W - w) / 2);
      break;
    case aiNormal:
    case aiStretch:
      if ((E->SizeFlags & (szWidthFixed | szWidthKnown)) == 0) {
        E->OuterRect.Right = E->OuterRect.Left + W;
        Stretched = true;
      }
      break;
    default:
      break;
  }
  E->CalcRects();
  if (THtLineBlock* b = E->FirstRun()) {
    b->Left = E->OuterRect.Left;
    b->LogicalWidth = E->CalcWidth();
  }
  return Stretched;
}

}  // namespace

Boolean InFlexLines() { return tFlexLinesDepth > 0; }

Boolean TFlow::CalcFlexLines() {
  ++tFlexLayoutRuns;
  const TFlexLinesScope scope;
  TElement* O = Owner;
  Lines.assign(1, THtLineInfo());
  Line = 0;
  if (!O || !O->Style()) return true;
  TBaseElementStyle* S = O->Style();
  const TCSSFlexDirection Dir = S->FlexDirection();
  const Boolean Row = Dir == fdRow || Dir == fdRowReverse;
  const Boolean Reverse = Dir == fdRowReverse || Dir == fdColumnReverse;
  const TCSSFlexWrap Wrap = S->FlexWrap();
  const TCSSJustifyContent Justify = S->JustifyContent();
  const TCSSAlignItems ContainerAlign = S->AlignItems();
  const Boolean HeightDefinite = (O->SizeFlags & szHeightKnown) != 0;
  const Boolean OwnerWidthFixed = (O->SizeFlags & szWidthFixed) != 0;

  Single MainSize;
  if (Row) {
    MainSize = O->InnerWidth;
    if (O->IsFlexItem()) MainSize = std::max(MainSize, O->MinContentWidth());
  } else {
    MainSize = HeightDefinite ? O->InnerHeight : static_cast<Single>(O->MaxHeight());
  }

  TElementList* Children = O->Elements();
  const Integer n = Children ? Children->Count() : 0;
  std::vector<TPlacedItem> Placed;
  std::vector<TElement*> Items;
  Integer Stretched = 0;
  Single ColumnX = 0;
  Single P = 0;  // the main position after the last item placed
  Integer i = 0;
  while (i < n) {
    THtLineInfo& L = Lines[static_cast<size_t>(Line)];
    L.Align = thLeft;
    TFlexLineSizes Sizes;
    Sizes.Reverse = Reverse;
    Sizes.MainSize = MainSize;
    Items.clear();
    // Collect the items of this line.
    for (; i < n; ++i) {
      TElement* C = Children->GetElement(i);
      if (!C || !C->Style()) continue;
      if (!C->IsFlexItem()) {
        const TElementPosition pos = C->Style()->Position();
        if ((pos == epAbsolute || pos == epFixed) && C->Style()->Display() != dsNone) C->CalcLayout();
        continue;
      }
      C->InnerWidth = 0;
      C->CalcLayout();
      C->SizeFlags &= ~szWidthFixed;
      TBaseElementStyle* cs = C->Style();
      TFlexItemSize it;
      TMeasure Basis = cs->FlexBasis();
      const Single b = Basis.GetAuto() ? 0 : Basis.ToPixels();
      if (b != 0) {
        it.Size = std::max(b, C->MinContentWidth()) + C->OuterDeltaX();
        it.PercentBasis = Basis.MUnit() == muPercent;
      } else {
        it.Size = Row ? C->CalcWidth() : C->CalcHeight();
      }
      if (Sizes.Wraps(it.Size, Wrap)) break;
      it.Grow = cs->FlexGrow();
      it.Shrink = cs->FlexShrink();
      it.MinSize = Row ? std::max(static_cast<Single>(C->MinWidth()), C->MinContentWidth()) + C->OuterDeltaX() +
                             C->InnerDeltaX()
                       : std::max(static_cast<Single>(C->MinHeight()), C->ContentHeight) + C->OuterDeltaY() +
                             C->InnerDeltaY();
      it.Fixed = (C->SizeFlags & szWidthFixed) != 0 || ((C->SizeFlags & szWidthKnown) != 0 && OwnerWidthFixed);
      Sizes.Add(it);
      Items.push_back(C);
    }
    // Only non-items were left (say, absolutely positioned children at the end): no line for them.
    if (Items.empty()) break;
    if (!Row && !HeightDefinite) Sizes.MainSize = std::max(Sizes.Total, O->InnerHeight);
    Sizes.Distribute(Justify);
    Sizes.Resolve();

    const size_t m = Items.size();
    P = Sizes.FirstPosition(Justify);
    Single ColumnWidth = 0;
    Boolean Marked = false;
    for (size_t k = 0; k < m; ++k) {
      const size_t idx = Reverse ? m - 1 - k : k;
      TElement* E = Items[idx];
      const Single size = Sizes.Items[idx].Size;
      THtLineBlock* B = E->FirstRun();
      if (k == 0) L.FirstBox = B;
      if (B) B->Line = Line;
      if (Row) {
        const Single h = E->CalcHeight();
        E->OuterRect = TRectF{P, CurY, P + size, CurY + h};
        if (B) B->Top = E->OuterRect.Top;
        E->CalcRects();
        if (B) B->SetX(P);
        E->CalcBlockSizes();
        // A grown item keeps its flexed width over the width its style gives (its basis).
        if (Sizes.Items[idx].Grown && E->CalcWidth() != size) {
          E->OuterRect.Right = E->OuterRect.Left + size;
          E->CalcRects();
        }
        E->CalcContentLayout(false, true);
        L.Height = std::max(L.Height, E->CalcHeight());
      } else {
        const Single w = E->CalcWidth();
        E->OuterRect = TRectF{ColumnX, P, ColumnX + w, P + size};
        if (B) {
          B->Left = E->OuterRect.Left;
          B->LogicalHeight = E->CalcHeight();
        }
        E->CalcRects();
        if (B) B->Top = P;
        E->CalcContentLayout(false, false);
        L.Height = std::max(L.Height, E->CalcHeight());
        ColumnWidth = std::max(ColumnWidth, E->CalcWidth());
      }
      P += size + Sizes.Gap;
      Placed.push_back({E, Line});
    }
    // Cross alignment.
    for (size_t k = 0; k < m; ++k) {
      TElement* E = Items[Reverse ? m - 1 - k : k];
      const TCSSAlignItems A = ItemAlign(E, ContainerAlign);
      if (Row ? AlignInRow(E, A, CurY, L.Height, false) : AlignInColumn(E, A, ColumnX, ColumnWidth)) Marked = true;
    }
    if (Marked) L.Align = thCenter;
    if (Row || Marked) ++Stretched;
    NextLine();
    if (!Row) ColumnX += ColumnWidth;
  }

  if (Placed.empty()) {
    // A container without items has no lines and no content; sizes of an earlier pass must not survive.
    Lines.clear();
    Line = 0;
    ContentWidth = 0;
    ContentHeight = 0;
    return true;
  }
  // The line NextLine opened after the last one holds nothing.
  Lines.pop_back();
  Line = std::max(0, Line - 1);

  // Lines of a row container share the container's extra height.
  if (Row && (O->SizeFlags & szWidthKnown) != 0 && O->InnerHeight > ContentHeight && Stretched > 0) {
    const Single Extra = (O->InnerHeight - ContentHeight) / static_cast<Single>(Stretched);
    CurY = 0;
    for (THtLineInfo& L : Lines) {
      L.Y = CurY;
      L.Height += Extra;
      CurY += L.Height;
    }
    for (const TPlacedItem& it : Placed) {
      if (it.Line < 0 || it.Line >= LineCount()) continue;
      const THtLineInfo& L = Lines[static_cast<size_t>(it.Line)];
      AlignInRow(it.E, ItemAlign(it.E, ContainerAlign), L.Y, L.Height, true);
      it.E->CalcContentLayout(false, false);
    }
  }

  if (Row) {
    ContentWidth = RoundPx(MainSize);
    ContentHeight = CurY;
  } else {
    ContentHeight = P;
    TMeasure W = S->Width();
    ContentWidth = W.GetAuto() ? 0 : W.ToIntPixels();
  }
  return true;
}

// ---- Layouts that change nothing ------------------------------------------------------------------------------

namespace {

constexpr Single NoExtent = -1e30f;

// Two independent 64-bit mixes of everything added: equal states give equal keys, and two different states the
// same pair only by chance.
struct TStateKey {
  UInt64 A = 0x243F6A8885A308D3ull, B = 0x13198A2E03707344ull;
  void Add(UInt64 V) {
    A = (A ^ V) * 0xFF51AFD7ED558CCDull;
    A ^= A >> 33;
    B = (B + V + 0x9E3779B97F4A7C15ull) * 0xC4CEB9FE1A85EC53ull;
    B ^= B >> 29;
  }
  void Add(Single V) {
    uint32_t bits = 0;
    std::memcpy(&bits, &V, sizeof bits);
    Add(static_cast<UInt64>(bits));
  }
  // Two 32-bit values in one mix: the keys walk every block and line of every level, and half the mixes is half
  // their cost.
  void Add(Single V, Single W) {
    uint32_t v = 0, w = 0;
    std::memcpy(&v, &V, sizeof v);
    std::memcpy(&w, &W, sizeof w);
    Add((static_cast<UInt64>(v) << 32) | w);
  }
  void Add(Integer V, Integer W) {
    Add((static_cast<UInt64>(static_cast<uint32_t>(V)) << 32) | static_cast<uint32_t>(W));
  }
  void Add(const void* P) { Add(static_cast<UInt64>(reinterpret_cast<uintptr_t>(P))); }
  void Add(Integer V) { Add(static_cast<UInt64>(static_cast<uint32_t>(V))); }
  void Add(const TRectF& R) {
    Add(R.Left, R.Top);
    Add(R.Right, R.Bottom);
  }
};

// A flex container of a document laid out on the screen: it keeps a memo of the layouts of its content in a pass
// and a key of the state below it.
Boolean SkipsLayouts(TElement* E) {
  const TBaseElementStyle* s = E->Style();
  const THtDocument* D = E->Document;
  return tFlexLayoutSkips && s && !E->IsTextNode() && D && D != E && !D->Paged && E->SelfFlow &&
         (s->Display() == dsFlex || s->Display() == dsInlineFlex);
}

// Floats placed in the node's float map: they reach into boxes around and below it.
Boolean HoldsFloats(TStyledHTMLNode* N) {
  const TBlockFloats* fm = N->ExistingFloatMap();
  return fm && (!fm->Left.Recs.empty() || !fm->Right.Recs.empty());
}

// Something the key does not cover: boxes that reach outside the subtree or keep state of their own (floats,
// positioned, transformed, filtered, scrolling, vertical, multi-column, table boxes, generated boxes, frames).
Boolean OutsideTheKey(TElement* E) {
  if (E->Overflow() || E->Before || E->After || E->Flags.Contains(efVertical) || HoldsFloats(E)) return true;
  if (E->IsTextNode()) return false;
  TBaseElementStyle* s = E->Style();
  if (!s) return true;
  const TDisplayStyle d = s->Display();
  if (d == dsNone) return false;
  if (d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsTableCell || d == dsInlineTable ||
      E->TableRole() != trNone)
    return true;
  const TElementPosition pos = s->Position();
  if ((pos != epStatic && pos != epRelative) || s->Float() != fNone || s->HasTransform() || s->Filter()) return true;
  if (s->OverflowX() != eoVisible || s->OverflowY() != eoVisible || s->WritingMode() != wmHorizontalTB) return true;
  if (E->ColumnCount() > 1 || (E->IsReplacedElement() && !E->IsImageElement())) return true;
  return false;
}

// The element's own fields that a layout of its content may write (the box step's paddings and borders are read
// only), its blocks' and its flow's.
void TakeOwnState(TElement* E, TFlexOwnState& S) {
  S.OuterRect = E->OuterRect;
  S.MarginTop = E->MarginTop;
  S.MarginRight = E->MarginRight;
  S.MarginBottom = E->MarginBottom;
  S.MarginLeft = E->MarginLeft;
  S.ContentWidth = E->ContentWidth;
  S.ContentHeight = E->ContentHeight;
  S.VDelta = E->VDelta;
  S.InnerWidth = E->InnerWidth;
  S.InnerHeight = E->InnerHeight;
  S.SizeFlags = E->SizeFlags;
  S.Flags = E->Flags.Raw();
  S.StartPage = E->StartPage;
  S.Blocks.clear();
  for (Integer i = 0, n = E->LineBlocks->Count(); i < n; ++i) {
    const THtLineBlock* b = E->LineBlocks->GetBlock(i);
    S.Blocks.push_back({b->Start, b->Count, b->Line, b->LogicalWidth, b->Left, b->Top, b->LogicalHeight, b->Ascent,
                        b->Flags, b->Bidi, b->VAlign});
  }
  const TFlow& F = *E->SelfFlow;
  S.Lines = F.Lines;
  S.LineMinWidth = F.LineMinWidth;
  S.LineMaxWidth = F.LineMaxWidth;
  S.FloatsWidth = F.FloatsWidth;
  S.CurX = F.CurX;
  S.CurY = F.CurY;
  S.FlowContentHeight = F.ContentHeight;
  S.MaxContentWidth = F.MaxContentWidth;
  S.MinWidth = F.MinWidth;
  S.Line = F.Line;
  S.TextIndent = F.TextIndent;
  S.FlowContentWidth = F.ContentWidth;
  S.StartY = F.StartY;
  S.ProcessedMarks = F.ProcessedMarks;
  S.HungBlanks = F.HungBlanks;
  S.PaintKeep = F.PaintKeep;
  S.PaintStylesVersion = F.PaintStylesVersion;
  S.TabStops = F.TabStops;
  S.DecimalTab = F.DecimalTab;
  S.BidiControls = F.BidiControls;
  S.FirstBlock = F.FirstBlock;
  S.LastBlock = F.LastBlock;
  S.FirstBlocktoPrint = F.FirstBlocktoPrint;
  S.LastBlocktoPrint = F.LastBlocktoPrint;
  S.FirstNonPrintedBlock = F.FirstNonPrintedBlock;
  S.ContentRect = F.ContentRect;
}

void GiveOwnState(TElement* E, const TFlexOwnState& S) {
  E->OuterRect = S.OuterRect;
  E->MarginTop = S.MarginTop;
  E->MarginRight = S.MarginRight;
  E->MarginBottom = S.MarginBottom;
  E->MarginLeft = S.MarginLeft;
  E->ContentWidth = S.ContentWidth;
  E->ContentHeight = S.ContentHeight;
  E->VDelta = S.VDelta;
  E->InnerWidth = S.InnerWidth;
  E->InnerHeight = S.InnerHeight;
  E->SizeFlags = S.SizeFlags;
  E->Flags = TElementFlags::FromRaw(S.Flags);
  E->StartPage = S.StartPage;
  for (Integer i = 0, n = E->LineBlocks->Count(); i < n; ++i) {
    THtLineBlock* b = E->LineBlocks->GetBlock(i);
    const TFlexOwnState::TBlock& k = S.Blocks[static_cast<size_t>(i)];
    b->Start = k.Start;
    b->Count = k.Count;
    b->Line = k.Line;
    b->LogicalWidth = k.LogicalWidth;
    b->Left = k.Left;
    b->Top = k.Top;
    b->LogicalHeight = k.LogicalHeight;
    b->Ascent = k.Ascent;
    b->Flags = k.Flags;
    b->Bidi = k.Bidi;
    b->VAlign = k.VAlign;
  }
  TFlow& F = *E->SelfFlow;
  F.Lines = S.Lines;
  F.LineMinWidth = S.LineMinWidth;
  F.LineMaxWidth = S.LineMaxWidth;
  F.FloatsWidth = S.FloatsWidth;
  F.CurX = S.CurX;
  F.CurY = S.CurY;
  F.ContentHeight = S.FlowContentHeight;
  F.MaxContentWidth = S.MaxContentWidth;
  F.MinWidth = S.MinWidth;
  F.Line = S.Line;
  F.TextIndent = S.TextIndent;
  F.ContentWidth = S.FlowContentWidth;
  F.StartY = S.StartY;
  F.ProcessedMarks = S.ProcessedMarks;
  F.HungBlanks = S.HungBlanks;
  F.PaintKeep = S.PaintKeep;
  F.PaintStylesVersion = S.PaintStylesVersion;
  F.TabStops = static_cast<TCSSValue*>(const_cast<void*>(S.TabStops));
  F.DecimalTab = S.DecimalTab;
  F.BidiControls = S.BidiControls;
  F.FirstBlock = S.FirstBlock;
  F.LastBlock = S.LastBlock;
  F.FirstBlocktoPrint = S.FirstBlocktoPrint;
  F.LastBlocktoPrint = S.LastBlocktoPrint;
  F.FirstNonPrintedBlock = S.FirstNonPrintedBlock;
  F.ContentRect = S.ContentRect;
}

// The element's own fields and its blocks' (as TakeOwnState takes them), to the key, read in place: copying the
// blocks and lines out first cost more than hashing them. Skip: the one field a layout of the content writes before
// it reads it (the content height, which it starts from 0).
void AddElementState(TStateKey& K, TElement* E, Boolean Skip) {
  K.Add(E->OuterRect);
  K.Add(E->MarginTop, E->MarginRight);
  K.Add(E->MarginBottom, E->MarginLeft);
  K.Add(E->ContentWidth);
  if (!Skip) K.Add(E->ContentHeight);
  K.Add(E->VDelta);
  K.Add(E->InnerWidth, E->InnerHeight);
  K.Add(static_cast<UInt64>(E->SizeFlags));
  K.Add(static_cast<UInt64>(E->Flags.Raw()));
  K.Add(E->StartPage);
  const Integer n = E->LineBlocks->Count();
  K.Add(n);
  for (Integer i = 0; i < n; ++i) {
    const THtLineBlock* b = E->LineBlocks->GetBlock(i);
    K.Add(b->Start, b->Count);
    K.Add(b->Line);
    K.Add(b->LogicalWidth, b->Left);
    K.Add(b->Top, b->LogicalHeight);
    K.Add(b->Ascent);
    K.Add(static_cast<UInt64>(b->Flags.Raw()));
    K.Add((static_cast<UInt64>(b->Bidi) << 32) | static_cast<UInt64>(b->VAlign));
  }
}

// The element's own state, its blocks' and its flow's, to the key.
void AddOwnState(TStateKey& K, TElement* E, Boolean Skip) {
  AddElementState(K, E, Skip);
  const TFlow& F = *E->SelfFlow;
  K.Add(static_cast<Integer>(F.Lines.size()));
  for (const THtLineInfo& L : F.Lines) {
    K.Add(L.Y, L.Height);
    K.Add(L.Ascent, L.TopMargin);
    K.Add(L.BottomMargin);
    K.Add(L.Width);
    K.Add(L.LeftOffset, L.RightOffset);
    K.Add((static_cast<UInt64>(L.Align) << 1) | static_cast<UInt64>(L.IsBlock));
    K.Add(static_cast<const void*>(L.FirstBox));
  }
  K.Add(F.LineMinWidth);
  K.Add(F.LineMaxWidth);
  K.Add(F.FloatsWidth);
  K.Add(F.CurX);
  K.Add(F.CurY);
  K.Add(F.ContentHeight);
  K.Add(F.MaxContentWidth);
  K.Add(F.MinWidth);
  K.Add(F.Line);
  K.Add(F.TextIndent);
  K.Add(F.ContentWidth);
  K.Add(F.StartY);
  K.Add(F.ProcessedMarks);
  K.Add(F.HungBlanks);
  K.Add(F.PaintKeep);
  K.Add(static_cast<UInt64>(F.PaintStylesVersion));
  K.Add(static_cast<const void*>(F.TabStops));
  K.Add(static_cast<UInt64>(F.DecimalTab) * 2 + static_cast<UInt64>(F.BidiControls));
  K.Add(static_cast<const void*>(F.FirstBlock));
  K.Add(static_cast<const void*>(F.LastBlock));
  K.Add(static_cast<const void*>(F.FirstBlocktoPrint));
  K.Add(static_cast<const void*>(F.LastBlocktoPrint));
  K.Add(static_cast<const void*>(F.FirstNonPrintedBlock));
  K.Add(F.ContentRect);
}

// The parts of an element that no layout of its container's content writes: its place in the tree, paddings,
// borders, float map, the links of its blocks and where its line breaking resumes.
void AddFixedParts(TStateKey& K, TElement* e) {
  K.Add(static_cast<const void*>(e));
  K.Add(e->BorderTop);
  K.Add(e->BorderRight);
  K.Add(e->BorderBottom);
  K.Add(e->BorderLeft);
  K.Add(e->PaddingTop);
  K.Add(e->PaddingBottom);
  K.Add(e->PaddingLeft());
  K.Add(e->PaddingRight());
  K.Add(static_cast<const void*>(e->Container));
  K.Add(static_cast<const void*>(e->ExistingFloatMap()));
  for (Integer i = 0, n = e->LineBlocks->Count(); i < n; ++i) {
    const THtLineBlock* b = e->LineBlocks->GetBlock(i);
    K.Add(static_cast<const void*>(b));
    K.Add(static_cast<const void*>(b->NextBlock()));
    K.Add(static_cast<const void*>(b->PreviousBlock()));
    K.Add(static_cast<const void*>(b->E));
  }
  if (e->SelfFlow)
    if (const TFlowResume* R = e->SelfFlow->Resume.get()) {
      K.Add(static_cast<UInt64>(R->Valid));
      K.Add(R->From);
      K.Add(R->Kept);
    }
}

// The fixed parts of one element below the container (paddings, borders, float map, the links of its blocks), its
// own state and a text node's layout fields: everything of it but its children.
void AddBelowElement(TStateKey& K, TElement* e) {
  AddFixedParts(K, e);
  if (e->SelfFlow)
    AddOwnState(K, e, false);
  else
    AddElementState(K, e, false);
  if (e->IsTextNode())
    if (auto* t = dynamic_cast<TTextElement*>(e)) t->AddLayoutFields([&K](UInt64 V) { K.Add(V); });
}

// The key of the state of everything below Root, walked without recursion (the subtree may be deep). Every element
// below gives a key of its own children's state to its parent's, so a flex container's kept key stands for its
// whole subtree; Keep: take kept keys and keep the keys worked out. False when the subtree holds something the key
// does not cover.
Boolean BelowKey(TElement* Root, Boolean Keep, UInt64& A, UInt64& B) {
  struct TFrame {
    TElement* E;
    THtNodeList* L;
    Integer Next, Count;
    TStateKey K;
  };
  const auto Kept = [](TElement* e) -> const TBelowKey* {
    if (!e->FFlexMemo) return nullptr;
    const auto it = tBelowKeys.find(e);
    return it == tBelowKeys.end() ? nullptr : &it->second;
  };
  // A container below that has not been laid out yet in this pass keeps the key all the same (its memo starts
  // now): otherwise the first walk of every level would walk all the levels below it again.
  const auto Taken = [](TElement* e, UInt64 A, UInt64 B) {
    if (!e->FFlexMemo && SkipsLayouts(e)) e->FFlexMemo = std::make_unique<TFlexPassMemo>();
    if (e->FFlexMemo) tBelowKeys[e] = {A, B};
  };
  // A kept key, checked against a new walk when that is asked for.
  const auto Use = [](TElement* e, const TBelowKey& m, UInt64& A, UInt64& B) {
    if (tCheckKeys) {
      UInt64 a = 0, b = 0;
      if (!BelowKey(e, false, a, b) || a != m.A || b != m.B) NoteFlexKeyMismatch("flex key kept past a change below", e);
    }
    A = m.A;
    B = m.B;
  };
  if (const TBelowKey* m = Keep ? Kept(Root) : nullptr) {
    Use(Root, *m, A, B);
    return true;
  }
  std::vector<TFrame> stack;
  // The lists as they stand: Elements() would give each leaf an empty list, and a picture a flow in the next box step.
  const auto Open = [&stack](TElement* e) {
    THtNodeList* L = e->ChildNodeList();
    stack.push_back({e, L, 0, L ? L->Count() : 0, {}});
  };
  Open(Root);
  for (;;) {
    TFrame& f = stack.back();
    if (f.Next < f.Count) {
      TElement* c = AsElement(f.L->GetNode(f.Next++));
      f.K.Add(static_cast<const void*>(c));
      if (!c) continue;
      if (OutsideTheKey(c)) return false;
      if (Keep) ++tFlexKeyWalkSteps;  // the check's own walks are not the layout's work
      AddBelowElement(f.K, c);
      if (const TBelowKey* m = Keep ? Kept(c) : nullptr) {
        UInt64 a = 0, b = 0;
        Use(c, *m, a, b);
        f.K.Add(a);
        f.K.Add(b);
      } else {
        Open(c);
      }
      continue;
    }
    const TFrame done = stack.back();
    stack.pop_back();
    if (Keep) Taken(done.E, done.K.A, done.K.B);
    if (stack.empty()) {
      A = done.K.A;
      B = done.K.B;
      return true;
    }
    stack.back().K.Add(done.K.A);
    stack.back().K.Add(done.K.B);
  }
}

// What no layout of the element's content may change for a skip to stand for it: the element's fixed parts (its
// paddings, borders, float map, the links of its blocks) and its whole subtree below it.
Boolean AddFixedState(TStateKey& K, TElement* Self) {
  AddFixedParts(K, Self);
  UInt64 a = 0, b = 0;
  if (!BelowKey(Self, true, a, b)) return false;
  K.Add(a);
  K.Add(b);
  return true;
}

// Where an element lies in the document (the scrollable area grows by what its content adds) and the sizes of the
// containers around it (percentages of their widths and heights), as the skip keys take them.
struct TAround {
  Single Left = 0, Top = 0;  // RealLeft, RealTop
  UInt64 A = 0, B = 0;       // the containers' sizes, from the outermost in
};

// A container's sizes, to the key of those around an element inside it.
void AddContainer(TStateKey& K, TStyledHTMLNode* C) {
  K.Add(static_cast<const void*>(C));
  K.Add(C->OuterRect);
  K.Add(C->InnerWidth);
  K.Add(C->InnerHeight);
  K.Add(static_cast<UInt64>(C->SizeFlags));
}

// Flex containers whose content is being laid out on this thread, innermost last, with what lies around each: the
// layout of a container's content changes nothing above the container, so what lies around one of its items is
// what lies around the container and the container's own sizes as they stand, without a walk to the root.
struct TAroundFrame {
  TElement* E;
  TAround Around;
};
thread_local std::vector<TAroundFrame> tAroundFrames;

// What lies around E from a walk to the root. False when a container around holds floats.
Boolean AroundWalked(TElement* E, TAround& U) {
  std::vector<TStyledHTMLNode*> chain;
  for (TStyledHTMLNode* c = E->Container; c && c != E;) {
    if (HoldsFloats(c)) return false;
    chain.push_back(c);
    if (c->Container == c) break;
    c = c->Container;
  }
  TStateKey K;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) AddContainer(K, *it);
  U.Left = E->RealLeft();
  U.Top = E->RealTop();
  U.A = K.A;
  U.B = K.B;
  return true;
}

// What lies around E: from the frame of its container when that container's content is being laid out.
Boolean AroundOf(TElement* E, TAround& U) {
  if (tAroundFrames.empty() || tAroundFrames.back().E != E->Container || E->Container == E || E->IsTextNode())
    return AroundWalked(E, U);
  const TAroundFrame& f = tAroundFrames.back();
  if (HoldsFloats(f.E)) return false;
  TStateKey K;
  K.A = f.Around.A;
  K.B = f.Around.B;
  AddContainer(K, f.E);
  U.Left = E->RealLeftFrom(f.Around.Left);
  U.Top = E->RealTopFrom(f.Around.Top);
  U.A = K.A;
  U.B = K.B;
  if (tCheckKeys) {
    TAround w;
    if (!AroundWalked(E, w) || std::memcmp(&w.Left, &U.Left, sizeof(Single)) != 0 ||
        std::memcmp(&w.Top, &U.Top, sizeof(Single)) != 0 || w.A != U.A || w.B != U.B)
      NoteFlexKeyMismatch("flex key kept past a change around", E);
  }
  return true;
}

// Held over a layout of a flex container's content: its items find what lies around them in it.
struct TAroundScope {
  Boolean Pushed = false;
  explicit TAroundScope(TElement* E) {
    TAround U;
    if (!AroundOf(E, U)) return;
    tAroundFrames.push_back({E, U});
    Pushed = true;
  }
  ~TAroundScope() {
    if (Pushed) tAroundFrames.pop_back();
  }
  TAroundScope(const TAroundScope&) = delete;
  TAroundScope& operator=(const TAroundScope&) = delete;
};

}  // namespace

Boolean TElement::FlexPassKey(Boolean ARecalcFloats, Boolean AUpdateHeight, UInt64& A, UInt64& B) {
  TStateKey K;
  K.Add(static_cast<UInt64>(ARecalcFloats) * 2 + static_cast<UInt64>(AUpdateHeight));
  // Where the content lies in the document (the scrollable area grows by it) and the sizes of the containers
  // around (percentages of their widths and heights).
  TAround U;
  if (!AroundOf(this, U)) return false;
  K.Add(U.Left);
  K.Add(U.Top);
  K.Add(U.A);
  K.Add(U.B);
  if (OutsideTheKey(this) || !AddFixedState(K, this)) return false;
  A = K.A;
  B = K.B;
  return true;
}

void ForgetFlexKeys(TElement* E, Boolean Self) {
  if (tBelowKeys.empty()) return;
  // Only a flex container's layouts, box steps and size passes reach into its subtree from outside it: a layout of
  // anything else below it runs within one of its own, which has dropped the keys already.
  if (Self) {
    const TBaseElementStyle* s = E->Style();
    const TDisplayStyle d = s ? s->Display() : dsInline;
    if (d != dsFlex && d != dsInlineFlex && !E->FFlexMemo) return;
  }
  // A container keeps a key only while every container below it that keeps keys does: the walk ends at the first
  // one without.
  for (TElement* e = Self ? E : E->Parent(); e; e = e->Parent())
    if (e->FFlexMemo && tBelowKeys.erase(e) == 0) return;
}

void StartFlexPass() { tBelowKeys.clear(); }

TFlexLayoutEntry::TFlexLayoutEntry() {
  if (tLayoutDepth++ == 0) StartFlexPass();
}

TFlexLayoutEntry::~TFlexLayoutEntry() { --tLayoutDepth; }

Boolean TElement::CalcContentLayout(Boolean ARecalcFloats, Boolean AUpdateHeight) {
  if (!SkipsLayouts(this)) return LayContentOut(ARecalcFloats, AUpdateHeight);
  THtDocument* D = Document;
  // Asked to reset floats where there is no float map to reset or to inherit, a layout does what one not asked
  // does: the two share their memo entries (an item is measured asked and placed not).
  if (ARecalcFloats && !ExistingFloatMap() &&
      (IsBlockContainer() || !Container || Container == this || !Container->ExistingFloatMap()))
    ARecalcFloats = false;
  const TFlexLayoutEntry entry;
  // Its own results change now, which the keys of the containers around it cover.
  ForgetFlexKeys(this, false);
  if (!FFlexMemo) FFlexMemo = std::make_unique<TFlexPassMemo>();
  // The key: what stays (must stay) as it is, then the container's own state as the layout finds it.
  UInt64 fixedA = 0, fixedB = 0;
  if (!FlexPassKey(ARecalcFloats, AUpdateHeight, fixedA, fixedB)) return LayContentOut(ARecalcFloats, AUpdateHeight);
  TStateKey own;
  own.Add(fixedA);
  own.Add(fixedB);
  AddOwnState(own, this, true);
  for (const TFlexPassMemo::TEntry& e : FFlexMemo->Entries)
    if (e.A == own.A && e.B == own.B && e.Own.Blocks.size() == static_cast<size_t>(LineBlocks->Count())) {
      GiveOwnState(this, e.Own);
      D->ContentWidth = std::max(D->ContentWidth, e.ExtentX);
      D->ContentHeight = std::max(D->ContentHeight, e.ExtentY);
      return e.Result;
    }
  // What the layout adds to the document's scrollable area is gathered apart, for a later skip to add again.
  const Single savedW = D->ContentWidth, savedH = D->ContentHeight;
  D->ContentWidth = D->ContentHeight = NoExtent;
  Boolean result;
  {
    const TAroundScope around(this);
    result = LayContentOut(ARecalcFloats, AUpdateHeight);
  }
  const Single localW = D->ContentWidth, localH = D->ContentHeight;
  D->ContentWidth = std::max(savedW, localW);
  D->ContentHeight = std::max(savedH, localH);
  UInt64 afterA = 0, afterB = 0;
  if (SelfFlow && FlexPassKey(ARecalcFloats, AUpdateHeight, afterA, afterB) && afterA == fixedA &&
      afterB == fixedB) {
    if (!FFlexMemo) FFlexMemo = std::make_unique<TFlexPassMemo>();
    TFlexPassMemo& m = *FFlexMemo;
    TFlexPassMemo::TEntry e{own.A, own.B, {}, localW, localH, result};
    TakeOwnState(this, e.Own);
    if (m.Entries.size() < TFlexPassMemo::MaxEntries) {
      m.Entries.push_back(std::move(e));
    } else {
      m.Entries[m.Next] = std::move(e);
      m.Next = (m.Next + 1) % TFlexPassMemo::MaxEntries;
    }
  }
  return result;
}

void TElement::CalcBlockSizes() {
  // In a pass that keeps keys, only a change of what a key covers drops the keys around the element: a size pass that
  // changes nothing leaves them, so that the next skip (and the next size pass here) need not walk the subtree.
  const Boolean keyed = tLayoutDepth > 0 && !tBelowKeys.empty();
  TStateKey before;
  if (keyed)
    AddBelowElement(before, this);
  else
    ForgetFlexKeys(this, true);
  const Single dx = InnerDeltaX() + OuterDeltaX();
  const Single dy = InnerDeltaY() + OuterDeltaY();
  TBaseElementStyle* s = Style();
  CalcBoxSize(dx, dy, static_cast<Single>(MinWidth()), static_cast<Single>(MaxWidth()));
  const TDisplayStyle d = s ? s->Display() : dsInline;
  if ((d == dsInlineBlock || d == dsInlineFlex) && (SizeFlags & szWidthKnown) == 0) InnerWidth = MaxContentWidth();
  OuterRect.Right = OuterRect.Left + InnerWidth + dx;
  TStateKey after;
  if (keyed) {
    AddBelowElement(after, this);
    if (after.A != before.A || after.B != before.B) ForgetFlexKeys(this, false);
  }
  if (d == dsInline) return;
  // The children's sizes depend on theirs, on what lies below them and on this element's: when the key of what lies
  // below is still the one a pass of the children found changing nothing, under the same state of this element, the
  // pass would change nothing again.
  Boolean skippable = false, keptBefore = false;
  TBelowKey below;
  if (keyed && FFlexMemo)
    if (const auto it = tBelowKeys.find(this); it != tBelowKeys.end()) {
      keptBefore = true;
      below = it->second;
      skippable = below.Sized && below.SizedA == after.A && below.SizedB == after.B;
    }
  if (skippable && !tCheckKeys) return;
  // The list as it stands: Elements() would give a leaf (a picture) an empty list of its own, and the next box step
  // a flow for it that a first layout never makes.
  THtNodeList* L = ChildNodeList();
  for (Integer k = 0, n = L ? L->Count() : 0; k < n; ++k) {
    TElement* C = AsElement(L->GetNode(k));
    if (!C || C->IsTextNode() || !C->Style()) continue;
    const TDisplayStyle cd = C->Style()->Display();
    if (C->IsReplacedElement() || cd == dsBlock || cd == dsTable || cd == dsTableRow || cd == dsTableRowGroup ||
        cd == dsListItem || cd == dsFlex)
      C->CalcBlockSizes();
  }
  if (!keptBefore) return;
  // The same key still kept (a measuring layout below may have dropped it and taken it anew): nothing below changed.
  const auto it = tBelowKeys.find(this);
  if (it == tBelowKeys.end() || it->second.A != below.A || it->second.B != below.B) {
    if (skippable) NoteFlexKeyMismatch("flex size pass skipped past a change below", this);
    return;
  }
  it->second.Sized = true;
  it->second.SizedA = after.A;
  it->second.SizedB = after.B;
}

}  // namespace ht
