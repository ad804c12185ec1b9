// The element side of the pointer: hover, the search for the element under a moving pointer with the resize
// cursors, button handling with the active state and the click events, wheel scrolling of overflow boxes, dragging
// (with reordering inside "sortable" lists and group tags dropped on a table header) and interactive resizing.
//
// A drop may take the dragged element out of the tree (a group tag). Its callers up the stack still run on it, so
// it is only detached then, and the document frees it once the mouse handling has returned.
#include <algorithm>
#include <cmath>
#include <vector>

#include "css/css_computed_style.h"
#include "css/css_transform.h"
#include "document/document.h"
#include "layout/element.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// The pointer must leave a square of this half side around the press before a drag starts.
constexpr Int64 kDragThreshold = 10;

Boolean Horizontally(TElementResize R) { return R == erBoth || R == erHorizontal; }
Boolean Vertically(TElementResize R) { return R == erBoth || R == erVertical; }
// The top and bottom middle handles resize only the height, the left and right middle ones only the width.
Boolean IsTopOrBottomMiddle(Integer Handle) { return Handle == 2 || Handle == 7; }
Boolean IsLeftOrRightMiddle(Integer Handle) { return Handle == 4 || Handle == 5; }

Boolean Displayed(const TElement* E) { return E->BaseStyle() && E->BaseStyle()->Display() != dsNone; }

TElementPosition PositionOf(const TElement* E) { return E->BaseStyle() ? E->BaseStyle()->Position() : epStatic; }

// The translation of the element's declared transform in pixels (percentages of its border box).
TPointF TranslationOf(TElement* E) {
  TPointF t{0, 0};
  TBaseElementStyle* s = E->BaseStyle();
  if (!s) return t;
  TTransform transform;
  s->GetTransform(transform, false);
  const TRectF b = E->BorderRect();
  const Single w = b.Right - b.Left, h = b.Bottom - b.Top;
  for (const TTransformItem& item : transform.Items) {
    const std::vector<TMeasure>& v = item.Values;
    switch (item.Kind) {
      case ttTranslate:
      case ttTranslate3d:
        if (!v.empty()) t.X += LengthPx(v[0], w);
        if (v.size() > 1) t.Y += LengthPx(v[1], h);
        break;
      case ttTranslateX:
        if (!v.empty()) t.X += LengthPx(v[0], w);
        break;
      case ttTranslateY:
        if (!v.empty()) t.Y += LengthPx(v[0], h);
        break;
      default:
        break;
    }
  }
  return t;
}

}  // namespace

// ---- Cursors and handles ------------------------------------------------------------------------------------------

TCursor CSSCursorToCursor(TCSSCursor Cursor) {
  switch (Cursor) {
    case ecCrossHair: return crCross;
    case ecPointer: return crHandPoint;
    case ecText: return crIBeam;
    case ecHelp: return crHelp;
    case ecWResize:
    case ecEResize: return crSizeWE;
    case ecNResize:
    case ecSResize: return crSizeNS;
    default: return crDefault;  // auto and default
  }
}

TCursor SizingCursor(Integer Handle) {
  switch (Handle) {
    case 1:
    case 8: return crSizeNWSE;
    case 2:
    case 7: return crSizeNS;
    case 3:
    case 6: return crSizeNESW;
    case 4:
    case 5: return crSizeWE;
    default: return crDefault;
  }
}

Integer SizingHandleAt(const TRectF& R, Integer X, Integer Y) {
  const Single x = static_cast<Single>(X), y = static_cast<Single>(Y);
  const Boolean top = y >= R.Top - 4 && y <= R.Top + 8;
  const Boolean bottom = y >= R.Bottom - 8 && y <= R.Bottom + 4;
  const Boolean left = x >= R.Left - 4 && x <= R.Left + 8;
  const Boolean right = x >= R.Right - 8 && x <= R.Right + 4;
  const Boolean middleY = std::abs(y - (R.Top + R.Bottom) / 2) <= 4;
  const Boolean middleX = std::abs(x - (R.Left + R.Right) / 2) <= 4;
  if (top && left) return 1;
  if (bottom && left) return 6;
  if (top && right) return 3;
  if (bottom && right) return 8;
  if (middleY && left) return 4;
  if (top && middleX) return 2;
  if (middleY && right) return 5;
  if (bottom && middleX) return 7;
  return 0;
}

// ---- Hover --------------------------------------------------------------------------------------------------------

// The host's enter and leave handlers may free this element: whether it is a link is read before, and the link
// handler runs only when the element survived them.
void TElement::MouseEnter() {
  TElementStyle* s = Style();
  THtDocument* doc = Document;
  if (!s || !OwnsStyle() || !doc) return;
  if (!s->ApplyPseudoClass(pcHover, true)) return;
  const Boolean link = s->CurrentPC.Contains(pcLink);
  if (!doc->RunForElement(this, [&] { doc->DoElementEnter(this); })) return;
  if (link && doc->OnURLEnter) doc->OnURLEnter(this);
}

void TElement::MouseLeave() {
  TElementStyle* s = Style();
  THtDocument* doc = Document;
  if (!s || !OwnsStyle() || !doc || !s->CurrentPC.Contains(pcHover)) return;
  if (!s->ApplyPseudoClass(pcHover, false)) return;
  const Boolean link = s->CurrentPC.Contains(pcLink);
  if (!doc->RunForElement(this, [&] { doc->DoElementExit(this); })) return;
  if (link && doc->OnURLExit) doc->OnURLExit(this);
}

void TElement::Focus() {}

// ---- MouseMove ----------------------------------------------------------------------------------------------------

Boolean TElement::MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) {
  TElementStyle* s = Style();
  THtDocument* doc = Document;
  if (!s || !doc) return false;
  // 1. A stacking context takes the pointer in the pass of its own layer.
  if ((Flags.Contains(efStackingContext) && s->ZIndex != DI.ZIndex) || !Flags.Contains(efVisible)) return false;
  const TDisplayStyle display = s->Display();
  const Boolean tableOrRow = TableRole() == trTable || TableRole() == trRow;
  THtMouseEvent* ev = doc->Event.get();
  const auto targetFound = [ev] { return ev && ev->Target; };
  THtDrawInfo d = DI;
  Boolean adjusted = false;
  // 2. Descendants first: the topmost element under the pointer becomes the target.
  const Boolean graphic = SameText(Tag(), u"g");
  if (SelfFlow || (Count() > 0 && (IsReplacedElement() || graphic))) {
    AdjustDrawOffset(d);
    adjusted = true;
    TPointF local{static_cast<Single>(X), static_cast<Single>(Y)};
    PointToLocal(local);
    Boolean reach = true;
    if (SelfFlow && !Flags.Contains(efHasOutOfFlowElements) && display != dsTableRow && display != dsTableRowGroup) {
      const Single y = local.Y - d.CY - OuterRect.Top;
      reach = y >= SelfFlow->ContentRect.Top && y <= SelfFlow->ContentRect.Bottom;
    }
    if (reach) {
      Boolean inClip = true;
      if (s->OverflowX() != eoVisible && display != dsTableRowGroup) {
        const Single x = local.X - d.CX - OuterRect.Left;
        inClip = x >= MarginLeft && x <= CalcWidth() - MarginRight;
      }
      if (s->OverflowY() != eoVisible) {
        const Single y = local.Y - d.CY - OuterRect.Top;
        inClip = inClip && y >= MarginTop && y <= CalcHeight() - MarginBottom;
      }
      TPointF c{static_cast<Single>(X), static_cast<Single>(Y)};
      InverseTransformPoint(c);
      const Integer cx = RoundPx(c.X), cy = RoundPx(c.Y);
      const Boolean childOutside = Outside || !inClip;
      THtDrawInfo e = ContentDrawInfo(d);
      const auto pass = [&] {
        if (!SelfFlow || IsReplacedElement() || graphic) {
          for (Integer i = Count() - 1; i >= 0; --i) {
            TElement* child = AsElement(GetNode(i));
            if (!child || child->IsTextNode()) continue;
            child->MouseMove(cx, cy, State, childOutside, e);
            if (targetFound() && !tableOrRow) return;
          }
          return;
        }
        TElement* previous = nullptr;
        for (THtLineBlock* b = SelfFlow->LastBlock; b; b = b->PreviousBlock()) {
          if (b->IsText() || b->Flags.Contains(trfHidden) || b->Flags.Contains(trfInlineEnd) || !b->E) continue;
          if (b->E == previous || b->E == this) continue;
          previous = b->E;
          b->E->MouseMove(cx, cy, State, childOutside, e);
          if (targetFound() && !tableOrRow) return;
        }
      };
      if (Flags.Contains(efStackingContext) && !FZIndexes.empty()) {
        // FZIndexes may change while children restyle: walk a copy, from the top layer down.
        const std::vector<Integer> layers = FZIndexes;
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
          e.ZIndex = *it;
          pass();
          if (targetFound() && !tableOrRow) break;
        }
      } else {
        pass();
      }
    }
  }
  // 3. Only the element's own layer takes the pointer; from here on in the element's coordinates.
  if (s->ZIndex != DI.ZIndex) return false;
  if (!adjusted || !SelfFlow) {
    d = DI;
    AdjustDrawOffset(d);
  }
  TPointF p{static_cast<Single>(X), static_cast<Single>(Y)};
  PointToLocal(p);
  // 4. The element under the pointer becomes the event's target (never a table or a row group).
  if (ev && !ev->Target && s->PointerEvents() != peNone && TableRole() != trTable &&
      display != dsTableRowGroup && ContainsPoint(p.X, p.Y, d.CX, d.CY, true, Outside))
    ev->Target = this;
  // 5. Resize edges.
  const TElementResize resize = s->Resize();
  const Single fx = static_cast<Single>(X), fy = static_cast<Single>(Y);
  if (!Outside && doc->EnableResize && !State.Contains(ssLeft)) {
    const TRectF b = BorderRect();
    if (Horizontally(resize) && std::abs(d.CX + OuterRect.Right - fx) < 4 && fy - d.CY >= b.Top &&
        fy - d.CY <= b.Bottom) {
      doc->Cursor = crHSplit;
      doc->SizingElement = this;
    }
    if (Vertically(resize) && std::abs(d.CY + OuterRect.Bottom - fy) < 4 && fx - d.CX >= b.Left &&
        fx - d.CX <= b.Right) {
      doc->Cursor = crVSplit;
      doc->SizingElement = this;
    }
  }
  // 6. The handles of the element selected in the designer, where they are painted (an inline element's on its
  // first line).
  if (resize != erNone && Flags.Contains(efDesignerSelected) && TableRole() != trCell) {
    const TCursor cursor = SizingCursor(SizingHandleAt(Shifted(SizingRect(), d.CX, d.CY), X, Y));
    if (cursor != crDefault) {
      doc->Cursor = cursor;
      doc->SizingElement = this;
    }
  }
  return false;
}

// ---- Buttons ------------------------------------------------------------------------------------------------------

void TElement::DoMouseDown(Integer X, Integer Y, Boolean Down, Boolean&, TShiftState Shift) {
  THtDocument* doc = Document;
  TElementStyle* s = Style();
  if (!doc || !s) return;
  if (!Down) {
    if (s->CurrentPC.Contains(pcActive)) {
      // The element never stays active, also when queueing the events fails.
      struct TInactive {
        TElement* E;
        ~TInactive() { E->SetPseudoClass(pcActive, false, false); }
      } inactive{this};
      if (!Flags.Contains(efDragMoved)) {
        RunEvent(u"mouseup", Shift);
        doc->DoOnClick(this, Shift);
      }
    }
    // A dropped element that leaves the tree is only detached here: it is freed once the mouse handling returns.
    if (Flags.Contains(efDrag)) EndDrag(X, Y);
    Flags.Exclude(efDragMoved);
    return;
  }
  // 1. A press makes the element active.
  if (OwnsStyle() && s->ApplyPseudoClass(pcActive, true)) RunEvent(u"mousedown", Shift);
  // 2. A press on a resize edge or handle starts the resize.
  if (doc->SizingElement == this) {
    doc->FCropMark = IsImageElement() && Shift.Contains(ssShift);
    const TElementResize resize = s->Resize();
    const Single rl = RealLeft(), rt = RealTop();
    const Single fx = static_cast<Single>(X), fy = static_cast<Single>(Y);
    if (Horizontally(resize) && std::abs(rl + OuterRect.Right - fx) < 5 && fy - rt >= OuterRect.Top &&
        fy - rt <= OuterRect.Bottom)
      BeginSizing(true, false, fx, fy);
    if (Vertically(resize) && std::abs(rt + OuterRect.Bottom - fy) < 5 && fx - rl >= OuterRect.Left &&
        fx - rl <= OuterRect.Right)
      BeginSizing(Flags.Contains(efHSizeTracking), true, fx, fy);
    if (Flags.Contains(efDesignerSelected) && TableRole() != trCell && doc->EnableResize) {
      const Integer handle = SizingHandleAt(Shifted(SizingRect(), rl, rt), X, Y);
      if (handle != 0) {
        doc->FSizingHandle = static_cast<Byte>(handle);
        if (!IsTopOrBottomMiddle(handle) && Horizontally(resize)) Flags.Include(efHSizeTracking);
        if (!IsLeftOrRightMiddle(handle) && Vertically(resize)) Flags.Include(efVSizeTracking);
      }
    }
  }
  // 3. A draggable element arms a drag.
  if (!doc->SizingElement && !doc->DragElement &&
      (s->Draggable() == dgTrue || GetAttribute(u"draggable") == u"true") && doc->Event)
    BeginDrag(doc->Event->PageX, doc->Event->PageY);
}

// ---- Wheel --------------------------------------------------------------------------------------------------------

void TElement::MouseWheel(TShiftState Shift, Integer WheelDelta, TPoint& MousePos) {
  const Single x = static_cast<Single>(MousePos.X), y = static_cast<Single>(MousePos.Y);
  if (!Flags.Contains(efHasOverflow) || !HitTest(x, y, false, false)) return;
  if (FOverflow && HitTest(x, y, true, false)) {
    const TElementOverflow oy = BaseStyle()->OverflowY();
    // A notch of 120 scrolls 12 pixels; the scroll bar clamps the offset.
    if (oy == eoScroll || oy == eoAuto) SetScrollTop(ClampPx(Int64{ScrollTop()} - WheelDelta / 10));
  }
  // Nested scroll boxes under the pointer scroll as well.
  for (Integer i = 0; i < Count(); ++i)
    if (TElement* child = AsElement(GetNode(i)); child && Displayed(child))
      child->MouseWheel(Shift, WheelDelta, MousePos);
}

// ---- Dragging -----------------------------------------------------------------------------------------------------

void TElement::BeginDrag(Integer X, Integer Y) {
  THtDocument* doc = Document;
  if (!doc) return;
  Flags.Include(efDrag);
  Flags.Exclude(efDragMoved);
  doc->DragPoint = TPoint{X, Y};
  doc->DragElement = this;
  doc->FDragElementPosition = PositionOf(this);
  // The style pass positions a static element relatively while efDrag is set.
  doc->RecalcStyles();
}

void TElement::DragTo(Integer X, Integer Y, TShiftState Shift) {
  THtDocument* doc = Document;
  if (!doc || !Flags.Contains(efDrag) || X <= 0) return;
  const Int64 dx = Int64{X} - doc->DragPoint.X, dy = Int64{Y} - doc->DragPoint.Y;
  if (!Flags.Contains(efDragMoved)) {
    if (std::abs(dx) <= kDragThreshold && std::abs(dy) <= kDragThreshold) return;
    RunEvent(u"dragstart", Shift);
  }
  Flags.Include(efDragMoved);
  doc->DragX = ClampPx(dx);
  doc->DragY = ClampPx(dy);
  doc->Repaint();
}

void TElement::EndDrag(Integer X, Integer Y) {
  THtDocument* doc = Document;
  // 1. The drag ends.
  Flags.Exclude(efDrag);
  const Boolean moved = Flags.Contains(efDragMoved);
  Flags.Exclude(efDragMoved);
  TElementStyle* s = Style();
  if (!doc || !s) return;
  // 2. The new place persists.
  if (moved) {
    TElement* container = AsElement(Container);
    const TElementPosition pos = s->Position();
    if (container && container != this && container->HasClass(u"sortable") && pos != epAbsolute) {
      SortableDrop(X, Y);
    } else if (doc->FDragElementPosition != epStatic && pos != epStatic) {
      const Single w = container ? container->InnerWidth : 0, h = container ? container->InnerHeight : 0;
      AddCSS(u"left: " + IntToStr(Int64{RoundPx(LengthPx(s->Left(), w))} + doc->DragX) + u"px;", true);
      AddCSS(u"top: " + IntToStr(Int64{RoundPx(LengthPx(s->Top(), h))} + doc->DragY) + u"px;", true);
    } else if (s->PropertySet[static_cast<size_t>(cspTransform)]) {
      TPointF t = TranslationOf(this);
      AddCSS(u"transform: translate(" + IntToStr(Int64{RoundPx(t.X)} + doc->DragX) + u", " +
                 IntToStr(Int64{RoundPx(t.Y)} + doc->DragY) + u");",
             false);
    }
  }
  // 3. Repaint.
  doc->Repaint();
  // 4. The drop: the element under the point and its ancestors, then the dragged element.
  if (moved) {
    THtLineBlock* block = nullptr;
    doc->GetLineBlockAt(static_cast<Single>(X), static_cast<Single>(Y), u"*", String(), block);
    TElement* target = block ? block->E : nullptr;
    if (doc->Event) doc->Event->Target = target;
    for (TElement* e = target; e; e = e->Parent()) e->RunEvent(u"drop", TShiftState());
    RunEvent(u"dragend", TShiftState());
  }
  // 5. The element takes its position from before the drag back.
  s->SetPosition(doc->FDragElementPosition);
  // 6. The host hears where the drag ended.
  if (moved && doc->OnElementDragEnd) doc->OnElementDragEnd(this, TPoint{X, Y});
  // 7. The drag offsets go.
  doc->DragX = 0;
  doc->DragY = 0;
  // 8. A group tag dropped on a column header ungroups that column and leaves the tree. Callers up the stack
  // (DoMouseDown, the document's handler) still run on this element: it is detached now and freed by the document
  // once the mouse handling has returned.
  if (GetAttribute(u"class") == u"group-tag") {
    THtLineBlock* block = nullptr;
    doc->GetLineBlockAt(static_cast<Single>(X), static_cast<Single>(Y), u"th", String(), block);
    TElement* cell = block ? block->E : nullptr;
    if (cell && cell->UngroupDrop(GetAttribute(u"field"))) {
      StyleChanged(true);
      doc->NeedRecalc = true;
      doc->FreeAfterMouseHandling(this);
    }
  }
}

// ---- Sortable lists -----------------------------------------------------------------------------------------------

namespace {

struct TItemPlace {
  TElement* E;
  TPoint P;
};

// Saves where every item of List with the dragged element's tag stands now, as the start of a slide.
void RecordPlaces(TElement* List, TElement* Dragged, std::vector<TItemPlace>& Places) {
  THtDocument* doc = Dragged->Document;
  for (Integer i = 0; i < List->Count(); ++i) {
    TElement* item = AsElement(List->GetNode(i));
    if (!item || item->IsTextNode() || !SameText(item->Tag(), Dragged->Tag()) || !item->Style()) continue;
    if (!item->Style()->PropertySet[static_cast<size_t>(cspLeft)]) {
      item->AddCSS(u"left:0px;top:0px", false);
      item->RecalcStyle();
    }
    TPoint p = item->ClienttoDocument(TPoint{0, 0});
    if (item == Dragged && doc) {
      p.X = ClampPx(Int64{p.X} + doc->DragX);
      p.Y = ClampPx(Int64{p.Y} + doc->DragY);
    }
    item->Style()->SaveLastProps();
    item->Style()->SetLastPropValue(u"left", p.X);
    item->Style()->SetLastPropValue(u"top", p.Y);
    Places.push_back(TItemPlace{item, p});
  }
}

// After the relayout: each item starts its slide at its old place, relative to its new one.
void SlideFromPlaces(const std::vector<TItemPlace>& Places) {
  for (const TItemPlace& place : Places) {
    TElement* item = place.E;
    if (!item->Style()) continue;
    const TPoint now = item->ClienttoDocument(TPoint{0, 0});
    item->Style()->SetLastPropValue(u"left", static_cast<double>(place.P.X) - now.X);
    item->Style()->SetLastPropValue(u"top", static_cast<double>(place.P.Y) - now.Y);
    item->AddCSS(u"left: 0;top: 0", false);
  }
}

// The line of Flow whose top is nearest to Y, among line 0 and the lines with a height (the earlier one on a tie).
Integer NearestLine(const TFlow& Flow, Single Y) {
  Integer best = 0;
  Single bestDistance = Flow.Lines.empty() ? 0 : std::abs(Flow.Lines[0].Y - Y);
  for (Integer l = 1; l < Flow.LineCount(); ++l) {
    const THtLineInfo& line = Flow.Lines[static_cast<size_t>(l)];
    if (!(line.Height > 0)) continue;
    const Single distance = std::abs(line.Y - Y);
    if (distance < bestDistance) {
      best = l;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

void TElement::SortableDrop(Integer X, Integer Y) {
  THtDocument* doc = Document;
  TElement* source = AsElement(Container);
  TElementStyle* s = Style();
  if (!doc || !s || !source || source == this) return;
  // 1. Where the list's items stand now.
  std::vector<TItemPlace> places;
  RecordPlaces(source, this, places);
  // 2. The list under the drop point. One inside the dragged element itself (a list nested in the item) is no
  // place for it: the element would become its own ancestor.
  Flags.Exclude(efDrag);
  const TPointF v = doc->DocumenttoViewport(TPointF{static_cast<Single>(X), static_cast<Single>(Y)});
  TElement* target = doc->GetElementAt(RoundPx(v.X), RoundPx(v.Y), String(), u"sortable");
  const Boolean insideItself = target && (target == this || target->HasAsParent(this));
  if (target && target != source && !insideItself)
    RecordPlaces(target, this, places);
  else if (!insideItself)
    target = source;
  // 3-5. Move the element into the target list at the drop point.
  if (!insideItself && target->SelfFlow) {
    TElement* list = target;
    TElementStyle* ls = list->Style();
    const Single w = source->InnerWidth, h = source->InnerHeight;
    Single x = RealLeft() + OuterRect.Left + static_cast<Single>(RoundPx(LengthPx(s->Left(), w))) +
               static_cast<Single>(doc->DragX) - list->RealLeft() - list->OuterRect.Left;
    Single y = RealTop() + OuterRect.Top + static_cast<Single>(RoundPx(LengthPx(s->Top(), h))) +
               static_cast<Single>(doc->DragY) - list->RealTop() - list->OuterRect.Top;
    if (list->Overflow() && ls) {
      x += static_cast<Single>(list->ScrollLeft());
      y += static_cast<Single>(list->ScrollTop());
    }
    TElement* b = list->SelfFlow->GetLineElement(NearestLine(*list->SelfFlow, y), x);
    if (b && b->Parent() != list) b = nullptr;
    if (b && b != this) {
      const Single bRight = b->RealLeft() + b->OuterRect.Left + b->CalcWidth();
      if (list == source && x + CalcWidth() / 2 >= bRight)
        list->InsertAfter(b, this);
      else
        list->InsertBefore(b, this);
    } else if (!HasAsParent(list)) {
      list->Add(this);
    }
  }
  // 6. Relaid out, every item slides from its old place to its new one.
  doc->Changed = false;
  doc->Recalc();
  SlideFromPlaces(places);
  doc->RecalcStyles();
  doc->Recalc();
}

// ---- Resizing -----------------------------------------------------------------------------------------------------

void TElement::BeginSizing(Boolean Horizontal, Boolean Vertical, Single, Single) {
  THtDocument* doc = Document;
  TElementStyle* s = Style();
  if (!doc || !s) return;
  doc->SizingElement = this;
  const TElementResize resize = s->Resize();
  if (Horizontal && Horizontally(resize)) Flags.Include(efHSizeTracking);
  if (Vertical && Vertically(resize)) Flags.Include(efVSizeTracking);
  doc->FSizingHandle = Horizontal && Vertical ? 8 : Vertical ? 7 : 5;
}

void TElement::SizeTo(Integer X, Integer Y) {
  THtDocument* doc = Document;
  if (!doc) return;
  const TPointF p = ParentTransformPoint(TPointF{static_cast<Single>(X), static_cast<Single>(Y)});
  const TRectF b = BorderRect();
  const Integer handle = doc->FSizingHandle;
  const Boolean left = handle == 1 || handle == 4 || handle == 6;
  const Boolean top = handle == 1 || handle == 2 || handle == 3;
  const Boolean corner = handle == 1 || handle == 3 || handle == 6 || handle == 8;
  const Single outerW = CalcWidth(), outerH = CalcHeight();
  if (Flags.Contains(efHSizeTracking)) {
    const Single l = SurfaceLeft(), dx = InnerDeltaX();
    Integer w = left ? RoundPx(b.Right + l + dx - p.X) : RoundPx(p.X - b.Left - l - dx);
    w = std::max(w, 1);
    // A sudden collapse (the pointer jumped across the element) is ignored.
    const Integer current = GetUserWidth();
    if (!(current != 0 && w < 10 && Int64{current} - w > 20)) SetUserWidth(w);
    if (doc->ProportionalImageResize && (SameText(Tag(), u"img") || SameText(Tag(), u"svg")) && !doc->FCropMark &&
        outerW != 0)
      SetUserHeight(RoundPx(static_cast<double>(GetUserWidth()) * outerH / outerW));
    doc->Cursor = crSizeWE;
    if (!(Flags.Contains(efDesignerSelected) && SameText(Tag(), u"img"))) doc->NeedRecalc = true;
    doc->Repaint();
  }
  if (Flags.Contains(efVSizeTracking)) {
    const Single t = RealTop(), dy = InnerDeltaY();
    Integer h = top ? RoundPx(b.Bottom + t + dy - p.Y) : RoundPx(p.Y - b.Top - t - dy);
    h = std::max(h, 1);
    SetUserHeight(h);
    if ((corner || doc->ProportionalImageResize) && IsImageElement() && !doc->FCropMark && outerW != 0 &&
        outerH != 0)
      SetUserWidth(RoundPx(static_cast<double>(GetUserHeight()) * outerW / outerH));
    doc->Cursor = crSizeNS;
    if (!Flags.Contains(efDesignerSelected)) doc->NeedRecalc = true;
    doc->Repaint();
  }
}

void TElement::ApplyUserSize() {
  TElementStyle* s = Style();
  if (s) {
    const Boolean outerBox = s->BoxSizing() == bsBorderbox || s->BoxSizing() == bsPaddingbox;
    if (const Integer w = GetUserWidth(); w > 0)
      AddCSS(u"width:" + IntToStr(Int64{w} + (outerBox ? RoundPx(InnerDeltaX()) : 0)) + u"px;", true);
    if (const Integer h = GetUserHeight(); h > 0)
      AddCSS(u"height:" + IntToStr(Int64{h} + (outerBox ? RoundPx(InnerDeltaY()) : 0)) + u"px;", true);
  }
  NotifyParent(this, 1, 0);
  EndSizing();
}

void TElement::EndSizing() {
  Flags.Exclude(efHSizeTracking);
  Flags.Exclude(efVSizeTracking);
}

}  // namespace ht
