// Vertical margins of block boxes that meet in a flow collapse instead of adding up. Line layout asks the block
// that starts a block line how far to pull that line up, and the block on a flow's last line how much of its bottom
// margin passes through its container. A first child's top margin (a last child's bottom margin) passes into the
// container's own margin when that margin can collapse, so the container grows its margin and the child's line is
// pulled up by as much.
#include <algorithm>
#include <vector>

#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/break_runs.h"
#include "layout/element.h"
#include "layout/element_style.h"
#include "layout/element_layout_helpers.h"
#include "layout/line_blocks.h"

namespace ht {

namespace {

// The element of the first box of a flow line; nil when the line has none.
TElement* LineElement(const THtLineInfo& L) { return L.FirstBox ? L.FirstBox->E : nullptr; }

// The element's container as an element; nil at the root or when the container is no element.
TElement* ContainerElement(TElement* E) { return AsElement(E->Container); }

// The flow a box's block line stands in: the own flow of its container.
TFlow* ContainerFlow(TElement* E) {
  TElement* c = ContainerElement(E);
  return c && c != E ? c->SelfFlow.get() : nullptr;
}

// The container's top margin grows so that the child's Margin passes through it; answers what the child's line is
// pulled up by, given R, the container's own answer in its container's flow.
Integer PassTopMarginThrough(TElement* C, Integer Margin, Integer R) {
  if (R >= Margin) return R;
  const Int64 d = std::max<Int64>(0, static_cast<Int64>(Margin) - R - RoundPx(C->MarginTop));
  if (d > 0) {
    C->MarginTop += static_cast<Single>(d);
    NoteOriginsMoved();
    if (TBaseElementStyle* s = C->Style()) s->GeneralProps.Include(cgMargin);
    C->CalcRects();
  }
  return Margin;
}

// Whether line I of F is an empty block whose margins may collapse through it (none negative).
bool LetsMarginsThrough(const TFlow& F, Integer I) {
  TElement* E = LineElement(F.Lines[static_cast<size_t>(I)]);
  return F.Lines[static_cast<size_t>(I)].IsBlock && E && E->InnerHeight == 0 && E->MarginCollapseEligible() &&
         E->MarginNotAuto(0) && E->MarginNotAuto(2) && E->MarginTop >= 0 && E->MarginBottom >= 0;
}

// Whether the lines before line L of F are all empty blocks whose margins may collapse through them: the margins of
// all of them meet the container's top margin. Largest gets the largest of those margins, rounded. A line breaking
// asks at each line of its flow, so what it learnt of the lines before is kept for the rest of that breaking (they
// stand as they are until it ends): a flow of many empty blocks costs each line once, not once per later line.
bool OnlyEmptyBlocksBefore(const TFlow& F, Integer L, Integer& Largest) {
  if (L < 1 || L > F.LineCount()) return false;
  TEmptyLeadLines fresh;
  TEmptyLeadLines* kept = KeptEmptyLead(F);
  TEmptyLeadLines& K = kept ? *kept : fresh;
  // Lines are only ever added while a breaking runs: a head that reaches past L, or whose last line is no longer
  // there as it was, is looked at again.
  if (K.Lines > L || (K.Lines > 0 && F.Lines[static_cast<size_t>(K.Lines - 1)].FirstBox != K.LastBox))
    K = TEmptyLeadLines{};
  for (; K.All && K.Lines < L; ++K.Lines) {
    const THtLineInfo& Line = F.Lines[static_cast<size_t>(K.Lines)];
    K.LastBox = Line.FirstBox;
    if (!LetsMarginsThrough(F, K.Lines)) {
      K.All = false;
    } else {
      TElement* E = LineElement(Line);
      K.Largest = std::max({K.Largest, RoundPx(E->MarginTop), RoundPx(E->MarginBottom)});
    }
  }
  Largest = K.Largest;
  return K.All;
}

}  // namespace

Boolean TElement::MarginCollapseEligible() {
  if (IsTextNode()) return false;
  TBaseElementStyle* s = Style();
  if (!s) return false;
  if (Document && Document->BodyElement == this) return false;
  if (s->Position() != epStatic && s->Position() != epRelative) return false;
  if (s->Float() != fNone) return false;
  return IsBlock();
}

Integer TElement::CollapseTopMargin(TFlow* Flow, Integer Margin) {
  // A first child asks its container, which asks its own container in turn: the margin climbs through nested
  // first children. The climb is a loop (documents from messages can nest deeply); the containers asked wait in
  // Pending and each passes the answer from above through its own margin on the way back down.
  std::vector<TElement*> Pending;
  TElement* E = this;
  TFlow* F = Flow;
  Integer Answer = 0;
  // Set when an empty first block let the margins pass: the line is pulled up by the whole room the empty block's
  // bottom margin and this block's top margin took in the flow.
  Int64 EmptyLead = -1;
  for (;;) {
    if (!F || !E->MarginCollapseEligible()) break;
    // A box continued from an earlier page keeps its position.
    if (E->Document && E->Document->Paged && E->SelfFlow && E->StartPage >= 0 && E->StartPage < E->Document->Page)
      break;
    const Integer L = F->Line;
    if (L < 0 || L > F->LineCount()) break;
    if (L >= 1) {
      // Following sibling: the previous line must be a block line.
      const THtLineInfo& PrevLine = F->Lines[static_cast<size_t>(L - 1)];
      if (!PrevLine.IsBlock) break;
      TElement* Prev = LineElement(PrevLine);
      if (!Prev || Prev == E || !Prev->MarginNotAuto(2)) break;
      // A container the margin climbed through brings the child's margin to this collapse: the two collapse
      // with the previous block's bottom margin together, not one after the other.
      Integer B = RoundPx(E->MarginTop);
      if (!Pending.empty()) B = std::max(B, Margin);
      if (Prev->InnerHeight == 0) {
        // An empty block: its top and bottom margins collapse through it, with the bottom margin of the block
        // before it and this block's top margin. Its line already stands below the larger of the first two; this
        // line is pulled up by what the sum of all of them exceeds the largest.
        const Integer PT = RoundPx(Prev->MarginTop), PB = RoundPx(Prev->MarginBottom);
        Integer Before = 0;
        if (L >= 2) {
          const THtLineInfo& PPLine = F->Lines[static_cast<size_t>(L - 2)];
          TElement* PP = LineElement(PPLine);
          if (PPLine.IsBlock && PP && PP != Prev && PP->MarginNotAuto(2)) Before = RoundPx(PP->MarginBottom);
        }
        Integer EmptyLargest = 0;
        if (Pending.empty() && PT >= 0 && PB >= 0 && B >= 0 && OnlyEmptyBlocksBefore(*F, L, EmptyLargest)) {
          // The empty block opens its container: its margins and this block's are adjoining with the
          // container's top margin, so the largest of them passes into the container's as a first child's would,
          // and this line moves up to the container's content top (the empty block's line already stands there).
          TElement* Container = ContainerElement(E);
          if (Container && Container != E && Container->MarginCollapsible(0)) {
            EmptyLead = static_cast<Int64>(PB) + B;
            Margin = std::max(B, EmptyLargest);
            if (Margin <= 0) break;
            if (Container->MarginTop >= static_cast<Single>(Margin)) break;
            Pending.push_back(Container);
            F = ContainerFlow(Container);
            E = Container;
            continue;
          }
        }
        if (PT < 0 || PB < 0 || B < 0 || Before < 0) {
          Answer = Margin <= 0 ? 0 : ClampPx(Round(std::min(E->MarginTop, Prev->MarginBottom + Prev->MarginTop)));
          break;
        }
        const Int64 Placed = std::max(Before, PT);
        const Int64 Largest = std::max<Int64>(Placed, std::max(PB, B));
        Answer = ClampPx(Placed + PB + B - Largest);
        break;
      }
      // Without a top margin of its own only an empty block before it collapses.
      if (Margin <= 0) break;
      Integer C = RoundPx(Prev->MarginBottom);
      if (C == 0 && Prev->SelfFlow && (Prev->SizeFlags & (szHeightFixed | szHeightKnown)) == 0 &&
          Prev->SelfFlow->LineCount() > 0) {
        // The bottom margin of the previous block's last child shows through it.
        const THtLineInfo& Last = Prev->SelfFlow->Lines.back();
        TElement* LastChild = LineElement(Last);
        if (Last.IsBlock && LastChild && LastChild->MarginNotAuto(2)) C = RoundPx(LastChild->MarginBottom);
      }
      Answer = std::min(C, B);
      break;
    }
    if (Margin <= 0) break;
    // First child: the margin may pass into the container's.
    TElement* Container = ContainerElement(E);
    if (!Container || Container == E || !Container->MarginCollapsible(0)) break;
    if (Container->MarginTop >= static_cast<Single>(Margin)) {
      Answer = Margin;
      break;
    }
    Pending.push_back(Container);
    F = ContainerFlow(Container);
    E = Container;
  }
  for (auto It = Pending.rbegin(); It != Pending.rend(); ++It) Answer = PassTopMarginThrough(*It, Margin, Answer);
  return EmptyLead >= 0 ? ClampPx(EmptyLead) : Answer;
}

Integer TElement::CollapseBottomMargin(TFlow* Flow) {
  if (!Flow || !MarginCollapseEligible()) return 0;
  // Only the block on the flow's last line passes its margin on, and only into its container.
  if (Flow->Line + 1 != Flow->LineCount()) return 0;
  TElement* P = ContainerElement(this);
  if (!P || P == this || !P->MarginCollapsible(2)) return 0;
  // The container's bottom margin becomes the larger of the two, so the child's whole margin leaves the
  // container's flow (not only what it exceeds the container's own by).
  const Integer R = ClampPx(Round(static_cast<double>(MarginBottom)));
  if (MarginBottom > P->MarginBottom) {
    P->OuterRect.Bottom += MarginBottom - P->MarginBottom;
    P->MarginBottom = MarginBottom;
    NoteOriginsMoved();
    if (TBaseElementStyle* s = P->Style()) s->GeneralProps.Include(cgMargin);
    P->CalcRects();
  }
  return std::max(R, 0);
}

}  // namespace ht
