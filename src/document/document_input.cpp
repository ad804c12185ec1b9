// The document side of the pointer: the host's mouse entry points (buttons, moves, the wheel) with hover, the
// selection the left button draws, dragging with its drag-over bookkeeping and interactive resizing; the element
// event queue and its dispatch; and the nearest caret stop to a point.
//
// Element events are queued while the pointer handling walks the tree and run afterwards, when the walk is over:
// a script may change or free any element, so nothing of the walk runs after a script. The queue has its own lock
// because the animation thread queues "transitionend" into it; the dispatcher holds the lock only while it takes the
// queue over, never while an event runs.
#include <algorithm>
#include <cmath>
#include <exception>

#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

// The host control's cursor (document_host_cursor.cpp, apart: the control header and the CSS headers both name a
// "caNone").
void ApplyHostCursor(TObject* Control, Integer Cursor);

namespace {

// A press and its release count as one tap unless the view scrolled farther than this in between.
constexpr Integer kTapScrollTolerance = 5;

// Below this share of the document's inner height, a selection drawn past every line reaches the last node.
constexpr Single kSelectToEndShare = 0.9f;

Integer RoundToInt(Single V) { return static_cast<Integer>(std::nearbyint(std::clamp<Single>(V, -1e9f, 1e9f))); }

// The element and its ancestors, innermost first.
std::vector<TElement*> ChainOf(TElement* E) {
  std::vector<TElement*> chain;
  for (TElement* p = E; p; p = p->Parent()) chain.push_back(p);
  return chain;
}

Boolean IsHtmlOrBody(TElement* E) { return SameText(E->Tag(), u"html") || SameText(E->Tag(), u"body"); }

// The caret stop nearest X in a text line block, held to the text: a script that ran since the last layout may have
// shortened the text while its blocks still describe the old one.
Integer TextStop(THtLineBlock* Block, Integer X) {
  auto* t = static_cast<TTextElement*>(Block->E);
  return std::clamp(t->NearestSpace(X, Block), 1, std::max(1, t->LastChar() + 1));
}

}  // namespace

// ---- Helpers ------------------------------------------------------------------------------------------------------

TElement* THtDocument::ForEachLive(const std::vector<TElement*>& Elements, const std::function<void(TElement*)>& Fn) {
  // The elements wait in the live list: the destructor of one of them clears its entry there.
  const size_t at = FScriptElements.size();
  FScriptElements.insert(FScriptElements.end(), Elements.begin(), Elements.end());
  struct TPop {
    std::vector<TElement*>& V;
    size_t At;
    ~TPop() { V.resize(At); }
  } pop{FScriptElements, at};
  for (size_t i = 0; i < Elements.size(); ++i)
    if (TElement* e = FScriptElements[at + i]) Fn(e);
  for (size_t i = Elements.size(); i > 0; --i)
    if (TElement* e = FScriptElements[at + i - 1]) return e;
  return nullptr;
}

void THtDocument::FillMouseEvent(Integer X, Integer Y) {
  const TPointF p = ViewporttoDocument(TPointF{static_cast<Single>(X), static_cast<Single>(Y)});
  Event->ClientX = X;
  Event->ClientY = Y;
  Event->PageX = RoundToInt(p.X);
  Event->PageY = RoundToInt(p.Y);
  Event->PropagationStopped = false;
  Event->Target = nullptr;
}

THtLineBlock* THtDocument::TextBlockIn(TElement* Target) {
  // Searched from the root, which walks the offsets, transforms and clips of the paint; a block outside the
  // target's subtree is not the target's.
  THtLineBlock* block = nullptr;
  GetLineBlockAt(static_cast<Single>(Event->PageX), static_cast<Single>(Event->PageY), String(), String(), block);
  if (!block || !block->IsText() || !block->E) return nullptr;
  if (block->E != Target && !block->E->HasAsParent(Target)) return nullptr;
  return block;
}

void THtDocument::RestyleHoverChange(TElement* E) {
  TElement* e = E->IsTextNode() && E->Parent() ? E->Parent() : E;
  TElement* sibling = e->Next();
  while (sibling && sibling->IsTextNode()) sibling = sibling->Next();
  e->RecalcStyle();
  if (sibling) sibling->RecalcStyle();
}

// ---- Buttons ------------------------------------------------------------------------------------------------------

void THtDocument::OnMouseDown(Integer X, Integer Y, Boolean Down, TShiftState Shift) {
  // 1. A press starts with no active table and nothing changed.
  Changed = false;
  Boolean ignore = false;
  if (Down) ActiveTable = nullptr;
  // 2. Find the element under the pointer.
  FillMouseEvent(X, Y);
  TouchMarkerTracking = tmNone;
  // 3. A release after the view scrolled farther than a tap allows is no tap.
  Boolean moved = false;
  if (Down)
    FMouseDownOffset = TPoint{DocOffsetX(), DocOffsetY()};
  else
    moved = std::abs(Int64{DocOffsetX()} - FMouseDownOffset.X) > kTapScrollTolerance ||
            std::abs(Int64{DocOffsetY()} - FMouseDownOffset.Y) > kTapScrollTolerance;
  // 4. A press on a touch marker only takes that end of the selection in hand.
  if (Down && Shift.Contains(ssLeft) && TouchEnabled && Selection) {
    Boolean left = false;
    if (Selection->AtPoint(Event->PageX, Event->PageY, left)) {
      if (left != Selection->Inverted()) Selection->Invert();
      TouchMarkerTracking = left ? tmLeft : tmRight;
      return;
    }
  }
  // 5. A plain left press drops the selection.
  if (Down && Shift.Contains(ssLeft) && !Shift.Contains(ssShift) && !Shift.Contains(ssTouch) && Selection)
    Selection->Clear();
  if (!Down) {
    // 6.1 A tap outside the selection drops it; a release after scrolling does not.
    if (TouchEnabled && !moved && !Shift.Contains(ssDouble) && Selection) {
      Boolean left = false;
      if (!Selection->AtPoint(Event->PageX, Event->PageY, left)) Selection->Clear();
    }
    // 6.2. A release ends a drag: the dragged element drops on what lies under it.
    if (TElement* dragged = DragElement) {
      if (dragged->Flags.Contains(efDragMoved)) {
        dragged->EndDrag(Event->PageX, Event->PageY);
        if (!FDragOverElements.empty()) {
          Event->Target = FDragOverElements.front();
          for (TElement* e : FDragOverElements) e->RunEvent(u"dragleave", TShiftState());
        }
        FDragOverElements.clear();
        ignore = true;
      }
      DragElement = nullptr;
    } else if (!FDragOverElements.empty()) {
      // The dragged element went while it was dragged (a handler freed it): the drag ends all the same for the
      // elements it was over, which the next drag enters again.
      Event->Target = FDragOverElements.front();
      for (TElement* e : FDragOverElements) e->RunEvent(u"dragleave", TShiftState());
      FDragOverElements.clear();
    }
    // 6.3 The host and the element's "resizeend" may free the element: each step asks whether it is still the one.
    if (TElement* sized = SizingElement) {
      sized->Flags.Exclude(efHSizeTracking);
      sized->Flags.Exclude(efVSizeTracking);
      sized->ApplyUserSize();
      if (OnElementResizeEnd && SizingElement == sized) OnElementResizeEnd(sized);
      if (SizingElement == sized) sized->RunImmediateEvent(u"resizeend");
      SizingElement = nullptr;
      FUserWidth = 0;
      FUserHeight = 0;
      NeedRecalc = true;
      NeedRepaint = true;
    }
    // 6.4. The release goes to the element the press went to.
    Event->Target = FMouseDownElement;
    FMouseDownElement = nullptr;
  } else {
    // 7. Hover, target and handles first. The move's events ran in their own dispatch: a handler that stopped their
    // propagation does not stop the press's.
    OnMouseMove(X, Y, Shift);
    Event->PropagationStopped = false;
    FMouseDownElement = Event->Target;
    if (TElement* sized = SizingElement) {
      const TPointF p =
          sized->ParentTransformPoint(TPointF{static_cast<Single>(Event->PageX), static_cast<Single>(Event->PageY)});
      sized->DoMouseDown(RoundToInt(p.X), RoundToInt(p.Y), Down, ignore, Shift);
    }
  }
  // 8. The target and its ancestors; an element's handling (a drop) may take elements out of the tree.
  const Integer pageX = Event->PageX, pageY = Event->PageY;
  ForEachLive(ChainOf(Event->Target),
              [&](TElement* e) { e->DoMouseDown(pageX, pageY, Down, ignore, Shift); });
  // 9. Run the events the handling queued.
  ProcessElementEvents();
  // 10. The start of a new selection (a shift-click keeps the old start).
  if (Down && Shift.Contains(ssLeft) && Selection && !Selection->StartElement() && EnableSelection &&
      !SizingElement && !DragElement)
    PlaceSelectionStart();
  // 11. A release ends the crop mark.
  if (!Down) FCropMark = false;
  // 12. Restyle, lay out and repaint what the press changed.
  if (Changed) {
    if (CalcStyle(Styles.get())) {
      fCacheReady = false;
      if (NeedRecalc) Recalc();
      Repaint();
    } else if (NeedRepaint) {
      Repaint();
    }
  } else if (NeedRepaint) {
    Repaint();
  }
}

void THtDocument::PlaceSelectionStart() {
  TElement* start = nullptr;
  Integer pos = 0;
  if (TElement* target = Event->Target) {
    if (THtLineBlock* block = TextBlockIn(target)) {
      start = block->E;
      pos = TextStop(block, Event->PageX);
    }
  }
  if (!start) GetNearestElement(Event->PageX, Event->PageY, start, pos);
  // The position first: setting the element may turn the selection into cell mode, which sets its own positions.
  Selection->StartPos = pos;
  Selection->SetStartElement(start);
}

// ---- Moves --------------------------------------------------------------------------------------------------------

void THtDocument::OnMouseMove(Integer X, Integer Y, TShiftState State) {
  // 1. Nothing to hit before the first paint.
  if (!Flags.Contains(efDrawn)) return;
  try {
    // 2. Bring styles and layout up to date.
    if (Changed) RecalcStyles();
    if (FDisplayChanged)
      Recalc();
    else if (NeedRecalc)
      RecalcLayout();
    // 3. With the left button up nothing is sized or dragged.
    if (!State.Contains(ssLeft)) {
      SizingElement = nullptr;
      FSizingHandle = 0;
      DragElement = nullptr;
    }
    // 4. The default cursor (none outside the view).
    Cursor = X < 0 || Y < 0 ? crDefault : DefaultCursor;
    // 5. A touch marker in hand stays in hand until the next button event.
    FillMouseEvent(X, Y);
    // 6. The left button extends the selection (a touch only by a marker in hand).
    const Boolean extend = !(State.Contains(ssTouch) && TouchMarkerTracking == tmNone);
    TElement* const oldEnd = Selection ? Selection->EndElement() : nullptr;
    const Integer oldEndPos = Selection ? Selection->EndPos : 0;
    Boolean clearedEnd = false;
    if (extend && EnableSelection && State.Contains(ssLeft) && Selection) {
      Selection->SetEndElement(nullptr);
      clearedEnd = true;
    }
    if (DragElement) {
      // 7. Drag the dragged element.
      DragOver(State);
    } else if (TElement* sized = SizingElement) {
      // 8. Size the element being resized and lay out again.
      sized->SizeTo(Event->PageX, Event->PageY);
      if (SizingElement == sized && !sized->IsReplacedElement()) {
        RecalcLayout();
        NeedRecalc = false;
      }
      if (SizingElement == sized) sized->RunImmediateEvent(u"resize");
      Repaint();
    } else {
      // 9. Hover: enter and leave elements under the pointer.
      HoverMove(State, clearedEnd);
      if (clearedEnd && (Selection->EndElement() != oldEnd || Selection->EndPos != oldEndPos)) NeedRepaint = true;
    }
    // 10. Nothing is changed after a move unless a resize runs.
    if (!SizingElement) Changed = false;
    // 11. Run the events the move queued.
    ProcessElementEvents();
    // 12. Lay out and repaint what the move changed.
    if (!Changed) {
      if (FDisplayChanged)
        Recalc();
      else if (NeedRecalc)
        RecalcLayout();
      if (NeedRepaint) {
        ResetCache();
        Repaint();
      }
    } else if (CalcStyle(Styles.get())) {
      if (NeedRecalc) Recalc();
      Repaint();
    }
    if (NeedRepaint) Repaint();
    // 13. The cursor of a resize handle; the host shows the cursor.
    if (SizingElement && FSizingHandle != 0) Cursor = SizingCursor(FSizingHandle);
    if (Control) ApplyHostCursor(Control, Cursor);
  } catch (const std::exception&) {
    // A move is repeated at once by the next one: a failing one must not reach the host's message loop.
  }
}

void THtDocument::HoverMove(TShiftState State, Boolean ClearedEnd) {
  // 9.1 The hit test sets the target, the hover state of the element layer, handles and cursors.
  MouseMove(Event->PageX, Event->PageY, State, false, THtDrawInfo{});
  TElement* target = Event->Target;
  // 9.2 Leaving: up from the old hover element to the first element that still holds the pointer.
  if (FHoverElement && FHoverElement != target) {
    std::vector<TElement*> left;
    for (TElement* e = FHoverElement; e && e != target && !(target && target->HasAsParent(e)); e = e->Parent())
      left.push_back(e);
    TElement* lastLeft = ForEachLive(left, [](TElement* e) { e->MouseLeave(); });
    if (lastLeft && Changed) {
      RestyleHoverChange(lastLeft);
      Changed = false;
    }
  }
  // 9.3 Entering: the target and its ancestors. A leave handler of the host may have freed the target (the event's
  // target is cleared with it): it is read again.
  target = Event->Target;
  if (target) {
    // The cursor is read before MouseEnter, whose host handler may free the element (the hover style is not
    // computed before the restyle below either way).
    TElement* outermost = ForEachLive(ChainOf(target), [&](TElement* e) {
      e->RunEvent(u"mousemove", State);
      TElementStyle* s = e->Style();
      if (!s) return;
      if (Cursor == crDefault || Cursor == DefaultCursor)
        if (const TCSSCursor c = s->Cursor(); c != ecAuto) Cursor = CSSCursorToCursor(c);
      if (!s->CurrentPC.Contains(pcHover)) e->MouseEnter();
    });
    if (outermost && Changed) {
      RestyleHoverChange(outermost);
      Changed = false;
    }
  }
  // 9.4 A host handler may have freed the target meanwhile; the event's target is cleared with it.
  FHoverElement = Event->Target;
  // 9.5. A selection end cleared by the move follows the pointer.
  if (ClearedEnd) ExtendSelection();
}

void THtDocument::ExtendSelection() {
  TElement* end = nullptr;
  Integer pos = 0;
  const auto pastTheEnd = [&] {
    // Past the last line, low in the document: the selection reaches the end of the last node.
    if (end || !(static_cast<Single>(Event->PageY) >= kSelectToEndShare * InnerHeight)) return;
    end = LastDescendant();
    if (end == this) end = nullptr;
    pos = end && end->IsTextNode() ? end->LastChar() + 1 : 1;
  };
  if (TElement* target = Event->Target) {
    if (THtLineBlock* block = TextBlockIn(target)) {
      end = block->E;
      pos = TextStop(block, Event->PageX);
    } else {
      GetNearestElement(Event->PageX, Event->PageY, end, pos);
      pastTheEnd();
    }
    if (end && !IsHtmlOrBody(end)) {
      Selection->EndPos = pos;
      Selection->SetEndElement(end);
    }
  } else {
    GetNearestElement(Event->PageX, Event->PageY, end, pos);
    pastTheEnd();
    Selection->EndPos = pos;
    Selection->SetEndElement(end);
  }
}

// ---- Dragging -----------------------------------------------------------------------------------------------------

void THtDocument::DragOver(TShiftState State) {
  TElement* const dragged = DragElement;
  // 1. Move the dragged element with the pointer.
  dragged->DragTo(Event->PageX, Event->PageY, State);
  // 2. The drop candidate: the topmost element under the pointer outside the dragged one.
  if (DragElement != dragged || !dragged->Flags.Contains(efDragMoved) || !ScriptAdapter()) return;
  const TPointF v =
      DocumenttoViewport(TPointF{static_cast<Single>(Event->PageX), static_cast<Single>(Event->PageY)});
  TElement* candidate = nullptr;
  if (IHtNodeListPtr under = ElementsFromPoint(v.X, v.Y))
    for (Integer i = 0; i < under->GetCount() && !candidate; ++i) {
      TElement* e = AsElement(under->GetNode(i));
      if (e && e != dragged && !e->HasAsParent(dragged)) candidate = e;
    }
  if (!candidate) return;
  // 3. Entering: one chain for the innermost element newly under the pointer, its ancestors with it.
  std::vector<TElement*> chain = ChainOf(candidate);
  std::vector<TElement*> left = FDragOverElements;
  TElement* entered = nullptr;
  for (TElement* e : chain) {
    if (auto it = std::find(left.begin(), left.end(), e); it != left.end())
      left.erase(it);
    else if (!entered)
      entered = e;
  }
  if (entered) {
    Event->Target = entered;
    for (TElement* e = entered; e; e = e->Parent()) e->RunEvent(u"dragenter", State);
  }
  // 4. Leaving: one chain for the innermost element no longer under the pointer.
  if (!left.empty()) {
    Event->Target = left.front();
    for (TElement* e = left.front(); e; e = e->Parent()) e->RunEvent(u"dragleave", State);
  }
  // 5. The chain under the pointer, for the next move.
  FDragOverElements = std::move(chain);
}

// ---- Wheel --------------------------------------------------------------------------------------------------------

void THtDocument::OnMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  const TPointF p = ViewporttoDocument(TPointF{static_cast<Single>(MousePos.X), static_cast<Single>(MousePos.Y)});
  Event->PageX = static_cast<Integer>(RoundHalfAway(std::clamp<double>(p.X, -1e9, 1e9)));
  Event->PageY = static_cast<Integer>(RoundHalfAway(std::clamp<double>(p.Y, -1e9, 1e9)));
  Event->PropagationStopped = false;
  TPoint page{Event->PageX, Event->PageY};
  MouseWheel(Shift, WheelDelta, page);
  ProcessElementEvents();
  if (NeedRepaint) Repaint();
}

// ---- Nearest caret stop -------------------------------------------------------------------------------------------

void THtDocument::GetNearestElement(Integer x, Integer y, TElement*& E, Integer& CharPos) {
  // 1. The line block under the point, else the document's first.
  E = nullptr;
  CharPos = 0;
  const Single fx = static_cast<Single>(x), fy = static_cast<Single>(y);
  THtLineBlock* block = nullptr;
  GetLineBlockAt(fx, fy, String(), String(), block);
  if (!block) block = FirstRun();
  if (!block || !block->E) return;
  // 2. From the html element to the body; a block that is no line element takes its nearest line block.
  TElement* e = block->E;
  if (SameText(e->Tag(), u"html") && BodyElement) e = BodyElement;
  if (!block->IsLineElement()) {
    block = e->GetNearestLineBlockAt(fx, fy);
    if (!block || !block->E) return;
  }
  // 3. An element without children is the answer itself (an empty cell is none).
  TElement* be = block->E;
  if (be->Count() == 0) {
    if (SameText(be->Tag(), u"td") || SameText(be->Tag(), u"th")) return;
    if (!be->IsTextNode() && block->IsLineElement()) {
      E = be;
      return;
    }
  }
  // 4. The next visible line element, and the caret stop in its text.
  while (block && !block->IsLineElement()) block = block->NextVisible();
  if (!block || !block->E) return;
  if (block->IsText()) CharPos = TextStop(block, x);
  E = block->E;
}

// ---- Element events -----------------------------------------------------------------------------------------------

// The event is queued before the host hears of it: a host handler that frees the element then takes the queued
// event's element with it, where queued afterwards it would name freed memory.
void THtDocument::DoElementEnter(TElement* E) {
  QueueElementEvent(E, u"mouseover", TShiftState());
  if (OnElementEnter) OnElementEnter(E);
}

void THtDocument::DoElementExit(TElement* E) {
  QueueElementEvent(E, u"mouseout", TShiftState());
  if (OnElementExit) OnElementExit(E);
}

void THtDocument::DoOnClick(TElement* E, TShiftState Shift) {
  QueueElementEvent(E, u"click", Shift);
  if (Shift.Contains(ssDouble)) QueueElementEvent(E, u"dblclick", Shift);
}

void THtDocument::QueueElementEvent(TElement* E, const String& EventName, TShiftState Shift) {
  TElement* target = Event ? Event->Target : nullptr;
  TCriticalSectionGuard guard(FEventLock);
  FElementEvents.push_back(THtElementEvent{E, target, EventName, Shift});
}

void THtDocument::ClearElementsEvents() {
  TCriticalSectionGuard guard(FEventLock);
  FElementEvents.clear();
}

void THtDocument::ProcessElementEvents() {
  // 1. A dispatch asked for by a running event returns: what that event queued runs in the next dispatch.
  if (FDispatchingEvents) return;
  THtScriptAdapter* adapter = ScriptAdapter();
  THtElementEvents events;
  {
    // 2. The whole queue is taken over; events queued from now on go into the fresh one.
    TCriticalSectionGuard guard(FEventLock);
    events.swap(FElementEvents);
  }
  // Without an adapter nothing can run an event: the queue is dropped rather than kept growing with every move.
  if (adapter && !events.empty()) {
    FDispatchingEvents = true;
    // The taken copy is kept current as elements go (RemoveElementReferences scrubs every running copy).
    FDispatching.push_back(&events);
    struct TDone {
      THtDocument& D;
      ~TDone() {
        D.FDispatching.pop_back();
        D.FDispatchingEvents = false;
      }
    } done{*this};
    // 3. Run the events in order until one stops propagation.
    for (size_t i = 0; i < events.size(); ++i) {
      if (Event->PropagationStopped) break;
      TElement* e = events[i].E;
      if (!e) continue;
      const String name = events[i].Event;
      // 3.1 A link's click is the click: the queued clicks of its ancestors do not run after it.
      const Boolean linkClick = name == u"click" && SameText(e->Tag(), u"a");
      // 3.2. A disabled element runs nothing (a link's click still stops the rest).
      if (e->GetAttribute(u"disabled") == u"false") {
        if (linkClick) Event->PropagationStopped = true;
        continue;
      }
      // 3.3. The event record: button, keys, target.
      const TShiftState shift = events[i].Shift;
      Event->Button = shift.Contains(ssLeft) ? 1 : shift.Contains(ssRight) ? 3 : shift.Contains(ssMiddle) ? 2 : 0;
      Event->Shift = shift;
      Event->Target = events[i].Target;
      // 3.4-3.6 The scripts, then the host; a script may free the element.
      const Boolean alive = RunForElement(e, [&] { e->RunImmediateEvent(name); });
      if (alive && OnClick && (name == u"click" || name == u"dblclick")) OnClick(e);
      if (linkClick) Event->PropagationStopped = true;
    }
  }
  // The mouse handling that queued these events has returned: what it released can go.
  if (!FDispatchingEvents) FreeReleasedElements();
}

}  // namespace ht
