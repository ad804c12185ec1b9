#include "elements/forms/form_misc_elements.h"

#include <algorithm>
#include <cmath>

#include "base/string_parser.h"
#include "canvas/canvas.h"
#include "canvas/path.h"
#include "document/document.h"
#include "document/html_global.h"
#include "elements/forms/input_element.h"
#include "elements/forms/select_element.h"
#include "elements/forms/textarea_element.h"
#include "layout/element_style.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/rtl_startup.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(THtLabelElement)
HT_DEFINE_CLASS(TFieldSetElement)
HT_DEFINE_CLASS(TFrameElement)
HT_DEFINE_CLASS(TFrameSetElement)
HT_DEFINE_CLASS(THtCommentElement)

// ---- Registration ---------------------------------------------------------------------------------------------

namespace {
constinit TLayerLifetime gFormElements;
}

void FormElementsStartup() {
  gFormElements.Startup([] {
    RegisterElementClass(u"frameset", TFrameSetElement::ClassRef());
    RegisterElementClass(u"frame", TFrameElement::ClassRef());
    RegisterElementClass(u"label", THtLabelElement::ClassRef());
    RegisterElementClass(u"!", THtCommentElement::ClassRef());
    RegisterElementClass(u"fieldset", TFieldSetElement::ClassRef());
    RegisterInputElementClass();
    RegisterElementClass(u"select", TSelectElement::ClassRef());
    RegisterElementClass(u"textarea", TTextAreaElement::ClassRef());
  });
}

void FormElementsShutdown() {
  gFormElements.Shutdown([] {});
}

// ---- Label ----------------------------------------------------------------------------------------------------

namespace {

// The labels passing a button event on, innermost last. Kept apart from the labels themselves: the target's handlers
// may free the label that forwards, and ending the forward must not write into it.
thread_local std::vector<const THtLabelElement*> gForwardingLabels;

struct TForwarding {
  explicit TForwarding(const THtLabelElement* L) { gForwardingLabels.push_back(L); }
  ~TForwarding() { gForwardingLabels.pop_back(); }
  TForwarding(const TForwarding&) = delete;
  TForwarding& operator=(const TForwarding&) = delete;
};

Boolean IsForwarding(const THtLabelElement* L) {
  return std::find(gForwardingLabels.begin(), gForwardingLabels.end(), L) != gForwardingLabels.end();
}

}  // namespace

TElement* THtLabelElement::Target() {
  const String& forId = GetAttribute(u"for");
  if (!forId.empty()) return Document ? Document->GetElementbyId(forId) : nullptr;
  return AsElement(FindNode(u"input"));
}

void THtLabelElement::StyleChanged(Boolean ForceRecalc) {
  inherited::StyleChanged(ForceRecalc);
  if (Document) Document->NeedRepaint = true;
}

void THtLabelElement::DoMouseDown(Integer X, Integer Y, Boolean Down, Boolean& Ignore, TShiftState Shift) {
  TElement* target = Target();
  // A label can name itself, or labels can name each other in a ring: an event is passed on by each label once.
  if (target && target != this && !IsForwarding(this)) {
    const TElementStyle* ts = target->Style();
    const Boolean active = ts && ts->CurrentPC.Contains(pcActive);
    // Only a button event that changes the target's state is passed on: a check box inside the label that has seen
    // the press (and is active) gets no second press, and one that has seen the release gets no second release.
    if (Down != active) {
      const TRectF r = target->Rects(0);
      const auto forward = [&] {
        const TForwarding forwarding(this);
        target->DoMouseDown(static_cast<Integer>(Round(target->RealLeft() + r.Left)),
                            static_cast<Integer>(Round(target->RealTop() + r.Top)), Down, Ignore, Shift);
      };
      // The target's scripts may free this label (a change script replacing the document): then it ends here.
      if (THtDocument* doc = Document) {
        if (!doc->RunForElement(this, forward)) return;
      } else {
        forward();
      }
    }
  }
  inherited::DoMouseDown(X, Y, Down, Ignore, Shift);
}

void THtLabelElement::CopyHoverToTarget() {
  TElement* target = Target();
  const TElementStyle* own = Style();
  TElementStyle* ts = target && target != this ? target->Style() : nullptr;
  if (!own || !ts) return;
  // Straight into the set, without a restyle: the input is drawn hovered at the next paint.
  if (own->CurrentPC.Contains(pcHover))
    ts->CurrentPC.Include(pcHover);
  else
    ts->CurrentPC.Exclude(pcHover);
}

Boolean THtLabelElement::MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) {
  const Boolean result = inherited::MouseMove(X, Y, State, Outside, DI);
  if (result) CopyHoverToTarget();
  return result;
}

// The element layer keeps the hover state in these two (a move only finds the target): the label's new state
// reaches its input from here.
void THtLabelElement::MouseEnter() {
  inherited::MouseEnter();
  CopyHoverToTarget();
}

void THtLabelElement::MouseLeave() {
  inherited::MouseLeave();
  CopyHoverToTarget();
}

// ---- Fieldset -------------------------------------------------------------------------------------------------

TElement* TFieldSetElement::Legend() {
  if (!FLegend) return nullptr;
  // The address is compared with the children before the legend is read: a legend that was taken out or freed since
  // the box pass that found it is dropped, never dereferenced.
  THtNodeList* nodes = ChildNodeList();
  if (!nodes || nodes->IndexOf(FLegend) < 0) FLegend = nullptr;
  // A child at the address of a legend freed earlier is another element: it is read only once it is known to be a
  // child, and kept only when it is a legend.
  if (FLegend && FLegend->Tag() != u"legend") FLegend = nullptr;
  return FLegend;
}

void TFieldSetElement::CalcBoxes(TFlow* Flow) {
  if (!Legend()) {
    if (THtNodeList* nodes = ChildNodeList())
      for (THtNode* child : *nodes)
        if (child->Tag() == u"legend") {
          FLegend = AsElement(child);
          if (FLegend) break;
        }
  }
  inherited::CalcBoxes(Flow);
}

Boolean TFieldSetElement::NotchLimits(Single& Start, Single& End) {
  TElement* legend = Legend();
  TElementStyle* ls = legend ? legend->Style() : nullptr;
  TElementStyle* s = Style();
  if (!ls || !s) return false;
  const Single w = legend->CalcWidth();
  TMeasure left = ls->Left();
  if (!left.GetAuto()) {
    Start = static_cast<Single>(left.ToIntPixels());
    End = Start + w;
    return true;
  }
  const Single p = s->CalculatedDirection == cdRTL ? PaddingRight() : PaddingLeft();
  TMeasure right = ls->Right();
  const Single r = static_cast<Single>(right.ToIntPixels());
  End = InnerWidth + BorderLeft + p - r + 3;
  Start = End - w - 6;
  return true;
}

void TFieldSetElement::DrawBorder(const THtDrawInfo& DI) {
  Single s = 0, e = 0;
  THtDocument* doc = Document;
  if (!doc || !doc->Surface || !NotchLimits(s, e)) {
    inherited::DrawBorder(DI);
    return;
  }
  THtCanvas* g = doc->Surface.get();
  TRectF b = BorderRect();
  b.Left += DI.CX;
  b.Right += DI.CX;
  b.Top += DI.CY;
  b.Bottom += DI.CY;
  const Single h = Legend()->CalcHeight();
  const THtPathClass cls = doc->CanvasClass() ? doc->CanvasClass()->PathClass()
                                              : static_cast<THtPathClass>(THtCustomPath::ClassRef());
  std::unique_ptr<THtPath> path = cls->Create(true);
  const TPointF pts[] = {{b.Left - 100, b.Top - 100}, {b.Left + s, b.Top - 100},   {b.Left + s, b.Top + h},
                         {b.Left + e, b.Top + h},     {b.Left + e, b.Top - 100},   {b.Right + 100, b.Top - 100},
                         {b.Right + 100, b.Bottom + 100}, {b.Left - 100, b.Bottom + 100}};
  path->MoveTo(pts[0].X, pts[0].Y);
  for (size_t i = 1; i < std::size(pts); ++i) path->LineTo(pts[i].X, pts[i].Y);
  path->CloseFigure();
  g->SaveState();
  struct TRestore {
    THtCanvas* G;
    ~TRestore() { G->RestoreState(); }
  } restore{g};
  g->IntersectClip(path.get());
  inherited::DrawBorder(DI);
}

// ---- Frames ---------------------------------------------------------------------------------------------------

void TFrameElement::ParseAttribute(const String& Param, const String& Value) {
  if (Param == u"src") {
    StoreContent(this, Value);
    return;
  }
  inherited::ParseAttribute(Param, Value);
}

Boolean TFrameElement::CalcStyle(TCSSStyleSheet* Styles) { return inherited::CalcStyle(Styles); }

Boolean TFrameElement::MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) {
  const Integer w = UserWidth(), h = UserHeight();
  const Boolean result = inherited::MouseMove(X, Y, State, Outside, DI);
  const Integer nw = UserWidth(), nh = UserHeight();
  if ((nw != w || nh != h) && Is<TFrameSetElement>(FParent))
    static_cast<TFrameSetElement*>(FParent)->UpdateSize(this, nw, nh);
  return result;
}

void TFrameSetElement::ParseAttribute(const String& Param, const String& Value) {
  if (Param == u"rows")
    ParseSizes(Value, true);
  else if (Param == u"cols")
    ParseSizes(Value, false);
  else
    inherited::ParseAttribute(Param, Value);
}

void TFrameSetElement::ParseSizes(const String& Value, Boolean AIsRows) {
  IsRows = AIsRows;
  Rows.clear();
  TStringParser sp;
  sp.Init(Value);
  String item;
  while (static_cast<Integer>(Rows.size()) < MaxSizeItems && sp.ReadParam(item)) {
    item = Trim(item);
    if (!item.empty()) {
      TMeasure m;
      m.Init(BaseStyle());
      m.Parent = AIsRows ? &InnerHeight : &InnerWidth;
      m.Parse(item);
      Rows.push_back(m);
    }
  }
}

Integer TFrameSetElement::FrameIndex(TElement* Frame) {
  THtNodeList* nodes = ChildNodeList();
  if (!nodes || !Frame) return -1;
  Integer n = 0;
  for (THtNode* child : *nodes) {
    if (!Is<TFrameElement>(child)) continue;
    if (child == Frame) return n;
    ++n;
  }
  return -1;
}

Integer TFrameSetElement::FrameSize(TElement* Frame) {
  const Integer i = FrameIndex(Frame);
  return i >= 0 && i < static_cast<Integer>(Sizes.size()) ? Sizes[static_cast<size_t>(i)] : 0;
}

Integer TFrameSetElement::FrameLeft(TElement* E) {
  const Integer i = FrameIndex(E);
  if (i < 0) return 0;
  Int64 sum = 0;
  for (Integer k = 0; k < i && k < static_cast<Integer>(Sizes.size()); ++k) sum += Sizes[static_cast<size_t>(k)];
  return static_cast<Integer>(std::clamp<Int64>(sum, INT32_MIN, INT32_MAX));
}

void TFrameSetElement::UpdateSize(TElement* E, Integer W, Integer h) {
  const Integer i = FrameIndex(E);
  if (i < 0 || i >= static_cast<Integer>(Sizes.size()) - 1) return;
  const Integer v = IsRows ? h : W;
  if (v == 0) return;
  const size_t k = static_cast<size_t>(i);
  // Sizes come from markup or a drag: the arithmetic saturates instead of wrapping.
  const Int64 next = static_cast<Int64>(Sizes[k + 1]) - (static_cast<Int64>(v) - Sizes[k]);
  Sizes[k + 1] = static_cast<Integer>(std::clamp<Int64>(next, INT32_MIN, INT32_MAX));
  Sizes[k] = v;
}

// ---- Comment --------------------------------------------------------------------------------------------------

void THtCommentElement::AfterConstruction() {
  inherited::AfterConstruction();
  if (TBaseElementStyle* s = BaseStyle()) s->SetDisplay(dsNone);
}

}  // namespace ht
