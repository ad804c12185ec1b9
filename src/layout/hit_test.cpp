// Hit testing: where a document point lies in the element tree. Whether an element is hit (HitTest,
// ContainsPoint), where relative to its boxes (HitTestEx), which line block lies under or nearest to the point
// (GetLineBlockAt, GetNearestLineBlockAt) and every element under it (CollectElementsAtPoint).
//
// The searches answer for what the user sees: they use the state of the last paint (only elements it reached carry
// efDrawn) and the paint walk's own offsets, transforms and clips (AdjustDrawOffset, AddContentOffset,
// InverseTransformPoint and the element geometry), never a copy of them. A dragged element (efDragMoved) is never
// hit, so a drop finds what lies under it. Rectangles hold their left and top edges, not their right and bottom.
#include <algorithm>
#include <vector>

#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/element.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

Boolean Holds(const TRectF& R, Single X, Single Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

Boolean ResizeTracking(const TElement* E) {
  return E->Flags.Contains(efHSizeTracking) || E->Flags.Contains(efVSizeTracking);
}

// Reached by the last paint, shown, and not being dragged.
Boolean Hittable(const TElement* E) {
  return E->Flags.Contains(efVisible) && E->Flags.Contains(efDrawn) && !E->Flags.Contains(efDragMoved);
}

Boolean Displayed(const TElement* E) {
  const TBaseElementStyle* s = E->BaseStyle();
  return s && s->Display() != dsNone;
}

Integer LayerOf(const TElement* E) {
  const TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
  return s ? s->ZIndex : 0;
}

Boolean ClipsX(const TElement* E) { return E->BaseStyle() && E->BaseStyle()->OverflowX() != eoVisible; }
Boolean ClipsY(const TElement* E) { return E->BaseStyle() && E->BaseStyle()->OverflowY() != eoVisible; }

// Whether a point OffsetX, OffsetY from the element's outer left and top lies inside its overflow clip (both ends
// of each clipping axis included).
Boolean InsideClip(TElement* E, Single OffsetX, Single OffsetY) {
  if (ClipsX(E) && !(OffsetX >= 0 && OffsetX <= E->CalcWidth())) return false;
  if (ClipsY(E) && !(OffsetY >= 0 && OffsetY <= E->CalcHeight())) return false;
  return true;
}

// An inline element spread over lines: on each of its lines, the stretch from its first block there to the
// farthest right edge of the blocks up to its last one, one inner height high above the baseline. The children's
// text lies inside this stretch, so it is hit through the element.
Boolean InlineLinesHold(TElement* E, Single DX, Single DY) {
  const TRectF first = E->Rects(0);
  if (DY < first.Top) return false;
  const Integer startLine = E->StartLine(), endLine = E->EndLine();
  if (startLine == endLine) return Holds(first, DX, DY);
  TElement* c = AsElement(E->Container);
  TFlow* flow = c ? c->SelfFlow.get() : nullptr;
  // Lines the container's flow does not have (not laid out): the first line's box alone.
  if (!flow || startLine < 0 || endLine < startLine || endLine >= flow->LineCount()) return Holds(first, DX, DY);
  const Single h = E->InnerHeight;
  const THtLineBlock* last = E->LastRun();
  const THtLineInfo& lastLine = flow->Lines[static_cast<size_t>(endLine)];
  if (DY > lastLine.Y + lastLine.Ascent + h) return false;
  for (Integer l = startLine; l <= endLine; ++l) {
    const THtLineInfo& line = flow->Lines[static_cast<size_t>(l)];
    if (DY < line.Y - h) return false;
    if (DY > line.Y + line.Ascent + h) continue;
    THtLineBlock* b = l == startLine ? E->FirstRun() : line.FirstBox;
    if (!b || b->Line != l || DX < b->Left) continue;
    Single right = b->X() + b->XSize();
    for (const THtLineBlock* n = b; n && n->Line == l; n = n->NextBlock()) {
      right = std::max(right, n->X() + n->XSize());
      if (n == last) break;
    }
    const Single top = line.Y + line.Ascent - b->Ascent;
    if (Holds(TRectF{b->Left, top, right, top + h}, DX, DY)) return true;
  }
  return false;
}

// The element's own boxes at (DX, DY) from its real left and top.
Boolean OwnBoxesHold(TElement* E, Single DX, Single DY) {
  if (E->BaseStyle()->Display() == dsInline && E->Container && E->Container != E) return InlineLinesHold(E, DX, DY);
  TRectF r = E->Rects(0);
  // Collapsed borders are shared with the neighbours to the right and below: those own them.
  if (E->BaseStyle()->BorderCollapse() == bcCollapse) {
    r.Right -= E->BorderRight;
    r.Bottom -= E->BorderBottom;
  }
  return Holds(r, DX, DY);
}

Boolean HasTag(const TElement* E) { return !const_cast<TElement*>(E)->IsTextNode() && !E->Tag().empty(); }

// The tag filter of GetLineBlockAt: none, the tag itself, or "*" for any tagged element.
Boolean TagMatches(TElement* E, const String& ATag) {
  return ATag.empty() || (HasTag(E) && (SameText(E->Tag(), ATag) || ATag == u"*"));
}

Boolean ClassMatches(TElement* E, const String& AStyleClass) {
  return AStyleClass.empty() || (HasTag(E) && E->HasClass(AStyleClass));
}

Boolean BlockMatches(const THtLineBlock* B, const String& ATag, const String& AStyleClass) {
  if (!B->E) return false;
  if (B->IsText()) return ATag.empty() && AStyleClass.empty();
  return TagMatches(B->E, ATag) && ClassMatches(B->E, AStyleClass);
}

enum class TWalkUp { Matched, NoMatch, ReachedRoot };

// From a hit block up through the first runs of the ancestors to the first block that passes the filter.
TWalkUp WalkUpToMatch(THtLineBlock*& B, const String& ATag, const String& AStyleClass) {
  while (!BlockMatches(B, ATag, AStyleClass)) {
    TElement* parent = B->E ? B->E->Parent() : nullptr;
    THtLineBlock* up = parent ? parent->FirstRun() : nullptr;
    if (!up || !up->E) return TWalkUp::NoMatch;
    if (!up->E->Parent()) return TWalkUp::ReachedRoot;
    B = up;
  }
  return TWalkUp::Matched;
}

}  // namespace

THtDrawInfo TElement::ContentDrawInfo(const THtDrawInfo& DI) {
  THtDrawInfo c = DI;
  AddContentOffset(c.CX, c.CY);
  // An absolutely positioned child is placed from its container's padding box, scrolled with the content: the
  // padding box's origin is the content's less the padding (adding the content offset to the ancestor's origin a
  // second time drew such a child at twice its container's offset).
  c.ACX = c.CX - PaddingLeft();
  c.ACY = c.CY - PaddingTop;
  return c;
}

// ---- HitTest and ContainsPoint ------------------------------------------------------------------------------------

Boolean TElement::HitTest(Single X, Single Y, Boolean SelfOnly, Boolean Outside) {
  if (!Displayed(this) || !Hittable(this)) return false;
  return ContainsPoint(X, Y, RealLeft(), RealTop(), SelfOnly, Outside);
}

Boolean TElement::ContainsPoint(Single X, Single Y, Single ARealLeft, Single ARealTop, Boolean SelfOnly,
                                Boolean Outside) {
  // The pointer never loses an element it is resizing.
  if (ResizeTracking(this)) return true;
  if (!Hittable(this) || !BaseStyle()) return false;
  const Single dx = X - ARealLeft, dy = Y - ARealTop;
  const Boolean own = !Outside && OwnBoxesHold(this, dx, dy);
  if (own || SelfOnly) return own;
  // Descendants, in this element's transformed space. Outside its clip only those that escape it can be hit.
  TPointF p{X, Y};
  InverseTransformPoint(p);
  const Boolean childOutside = Outside || !InsideClip(this, dx - OuterRect.Left, dy - OuterRect.Top);
  if (!FNodes) return false;
  for (THtNode* n : *FNodes) {
    TElement* child = AsElement(n);
    // A text node is hit through its parent's line boxes.
    if (!child || child->ClassType() == TTextElement::ClassRef()) continue;
    if (child->HitTest(p.X, p.Y, false, childOutside)) return true;
  }
  return false;
}

Boolean TTextElement::ContainsPoint(Single X, Single Y, Single ARealLeft, Single ARealTop, Boolean, Boolean Outside) {
  if (Outside || !Displayed(this) || !Flags.Contains(efDrawn) || !LineBlocks || LineBlocks->Count() == 0)
    return false;
  const Single dx = X - ARealLeft, dy = Y - ARealTop;
  if (dy < LineBlocks->GetBlock(0)->R().Top || dy >= LineBlocks->GetBlock(LineBlocks->Count() - 1)->R().Bottom)
    return false;
  for (Integer i = 0; i < LineBlocks->Count(); ++i) {
    const THtLineBlock* b = LineBlocks->GetBlock(i);
    if (!b->Flags.Contains(trfHidden) && Holds(b->R(), dx, dy)) return true;
  }
  return false;
}

// ---- HitTestEx ----------------------------------------------------------------------------------------------------

THitTestArea TElement::HitTestEx(Integer X, Integer Y) {
  if (!Displayed(this) || !Flags.Contains(efDrawn)) return htOutside;
  if (ResizeTracking(this)) return htInside;
  const Single dx = static_cast<Single>(X) - RealLeft(), dy = static_cast<Single>(Y) - RealTop();
  if (BaseStyle()->Display() == dsInline) {
    const Integer lines = EndLine() - StartLine();
    for (Integer l = 0; l <= lines; ++l)
      if (Holds(Rects(l), dx, dy)) return htInside;
    return htOutside;
  }
  const TRectF inner = InnerRect();
  if (Holds(inner, dx, dy)) return htInside;
  if (!Holds(OuterRect, dx, dy)) return htOutside;
  if (dy < inner.Top) return htBefore;
  if (dy >= inner.Bottom) return htAfter;
  return dx < inner.Left ? htBefore : htAfter;
}

// ---- GetNearestLineBlockAt ----------------------------------------------------------------------------------------

THtLineBlock* TElement::GetNearestLineBlockAt(Single X, Single Y) {
  // 1. Without lines, the element's first block.
  THtLineBlock* first = FirstRun();
  if (!SelfFlow || !SelfFlow->FirstBlock || SelfFlow->LineCount() == 0) return first;
  TFlow& flow = *SelfFlow;
  // 2. The point in the element's content coordinates.
  const Single a = X - RealLeft() - OuterRect.Left - LeftDelta();
  const Single b = Y - RealTop() - OuterRect.Top - TopDelta();
  // 3. The line at the point's height (in columns, the line whose column holds it).
  const Boolean columns = BaseStyle() && BaseStyle()->ColumnCount() >= 2;
  Integer lineIndex = 0;
  for (Integer l = flow.LineCount() - 1; l >= 0; --l) {
    const THtLineInfo& line = flow.Lines[static_cast<size_t>(l)];
    const Boolean found = columns ? b >= line.Y && b <= line.Y + line.Height && a >= static_cast<Single>(line.LeftOffset)
                                  : b >= line.Y;
    if (found) {
      lineIndex = l;
      break;
    }
  }
  const THtLineInfo& line = flow.Lines[static_cast<size_t>(lineIndex)];
  // 4. Below the line: the last visible block at or left of a on the last line.
  if (b > line.Y + line.Height) {
    THtLineBlock* lb = flow.LastBlock ? flow.LastBlock->Last() : nullptr;
    while (lb && lb->Flags.Contains(trfHidden)) lb = lb->Previous();
    while (lb) {
      THtLineBlock* prev = lb->PreviousVisible();
      if (!prev || !(a < lb->Left) || !prev->SameLine(lb)) break;
      lb = prev;
    }
    return lb ? lb : first;
  }
  // 5. The block of the line nearest to a (the earlier one on a tie).
  THtLineBlock* best = line.FirstBox;
  if (!best) return first;
  const auto distance = [a](const THtLineBlock* B) -> Single {
    if (a < B->Left) return B->Left - a;
    if (a > B->Left + B->LogicalWidth) return a - (B->Left + B->LogicalWidth);
    return 0;
  };
  Single bestDistance = distance(best);
  for (THtLineBlock* n = best->NextBlock(); n && bestDistance != 0 && n->Line == lineIndex; n = n->NextBlock()) {
    const Single d = distance(n);
    if (d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  // 6. A line element is the answer; a box with lines of its own is searched in turn.
  if (best->IsLineElement()) return best;
  if (best->E && best->E != this && best->E->SelfFlow) return best->E->GetNearestLineBlockAt(X, Y);
  return best;
}

// ---- GetLineBlockAt -----------------------------------------------------------------------------------------------

void TElement::GetLineBlockAt(Single X, Single Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res,
                              const THtDrawInfo& DI, Boolean Outside) {
  // 1. The point in the element's coordinates, and whether it lies inside its clip.
  TPointF p{X, Y};
  InverseTransformPoint(p);
  THtDrawInfo d = DI;
  AdjustDrawOffset(d);
  const Boolean inClip = InsideClip(this, X - d.CX - OuterRect.Left, Y - d.CY - OuterRect.Top);
  // 2. Out-of-flow descendants may lie outside the content rectangle.
  const TDisplayStyle display = BaseStyle() ? BaseStyle()->Display() : dsBlock;
  Boolean searchFlow = SelfFlow && SelfFlow->FirstBlock;
  if (searchFlow && !Flags.Contains(efHasOutOfFlowElements) && display != dsTableRowGroup) {
    const Single y = Y - d.CY - OuterRect.Top;
    searchFlow = y >= SelfFlow->ContentRect.Top && y <= SelfFlow->ContentRect.Bottom;
  }
  // 3. The blocks of the element's own flow.
  if (searchFlow) {
    const THtDrawInfo e = ContentDrawInfo(d);
    TElement* current = this;
    THtDrawInfo f = e;
    for (THtLineBlock* b = SelfFlow->FirstBlock; b; b = b->NextBlock()) {
      TElement* be = b->E;
      if (!be || b->Flags.Contains(trfHidden)) continue;
      const Boolean text = b->IsText();
      if (text || be->IsLineElement()) {
        if (!be->Flags.Contains(efVisible)) continue;
        TElement* k = text ? AsElement(be->Container) : be;
        if (k && k != current) {
          current = k;
          f.CX = e.CX;
          f.CY = e.CY;
          if (k != this) {
            k->AdjustDrawOffset(f);
            if (text) k->AddContentOffset(f.CX, f.CY);
          }
        }
        if (!Outside && inClip && Holds(Shifted(b->R(), f.CX, f.CY), p.X, p.Y)) {
          THtLineBlock* m = b;
          const TWalkUp walk = WalkUpToMatch(m, ATag, AStyleClass);
          if (walk == TWalkUp::ReachedRoot) break;
          if (walk == TWalkUp::Matched && !m->E->Flags.Contains(efDragMoved)) {
            if (!Res || LayerOf(m->E) >= LayerOf(Res->E)) Res = m;
            return;
          }
        }
      }
      // A box of a child that paints itself: search it with the content offset of this flow.
      if (!text && !b->Flags.Contains(trfInlineStart) && !b->Flags.Contains(trfInlineEnd) && be != this &&
          be->Flags.Contains(efVisible) && !(be->BaseStyle() && be->BaseStyle()->Position() == epRunning))
        be->GetLineBlockAt(p.X, p.Y, ATag, AStyleClass, Res, e, Outside || !inClip);
    }
  }
  // 4. A block of a layer at least as high as this element's was found.
  if (Res && LayerOf(Res->E) >= LayerOf(this)) return;
  // 5. The element's own box.
  if (!Outside && Holds(Shifted(OuterRect, d.CX, d.CY), p.X, p.Y) && TagMatches(this, ATag) &&
      ClassMatches(this, AStyleClass) && !Flags.Contains(efDragMoved))
    if (THtLineBlock* own = FirstRun()) Res = own;
}

// ---- CollectElementsAtPoint ---------------------------------------------------------------------------------------

void TElement::CollectElementsAtPoint(Single X, Single Y, Integer MinZ, Boolean Outside, std::vector<TElement*>& List,
                                      const THtDrawInfo& DI) {
  // 1. A positioned box escapes the clip of ancestors unless its container clips it.
  if (const TBaseElementStyle* s = BaseStyle()) {
    const TElementPosition pos = s->Position();
    TElement* c = AsElement(Container);
    if ((pos == epAbsolute || pos == epFixed || pos == epRunning) && c && !ClipsX(c) && !ClipsY(c)) Outside = false;
  }
  // 2. The element's drawing offset and whether the point lies inside its clip.
  THtDrawInfo d = DI;
  AdjustDrawOffset(d);
  const Boolean inClip = InsideClip(this, X - d.CX - OuterRect.Left, Y - d.CY - OuterRect.Top);
  // 3. Later children lie above earlier ones. The children of an element without an own flow (an inline box) lie
  // in their container's flow, which the paint walk draws from the container's content offset: theirs too.
  if (FNodes && FNodes->Count() > 0) {
    TPointF p{X, Y};
    InverseTransformPoint(p);
    const THtDrawInfo e = SelfFlow ? ContentDrawInfo(d) : d;
    for (Integer i = FNodes->Count() - 1; i >= 0; --i) {
      TElement* child = AsElement(FNodes->GetNode(i));
      if (child && child->Flags.Contains(efVisible) && child->Flags.Contains(efDrawn))
        child->CollectElementsAtPoint(p.X, p.Y, MinZ, Outside || !inClip, List, e);
    }
  }
  // 4. The element itself when the point lies on it.
  if (LayerOf(this) >= MinZ && ContainsPoint(X, Y, d.CX, d.CY, true, Outside)) List.push_back(this);
}

}  // namespace ht
