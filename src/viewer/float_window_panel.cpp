// THtPanel: the element hint window ("floathint"): HTML shown in a floating window at the pointer while the pointer
// is over an element that asks for one. An element's hint is the document's markup: it stays inside the panel's
// window and within kMaxElementHintWidth x kMaxElementHintHeight.
#include "document/document.h"
#include "layout/element.h"
#include "platform/ui/system_info.h"
#include "viewer/float_window.h"
#include "viewer/viewer_panel.h"

namespace ht {

void THtPanel::ShowFloatHint(TElement* AElement, const String& Template, THtFloatWindowAnimation Animation) {
  if (!HtFloatHint) return;
  HintElement = AElement;
  const TPoint c = GetCursorPos();
  // The host's template: placed as the monitor allows.
  HtFloatHint->Confine = TRect{};
  HtFloatHint->MaxWidth = HtFloatHint->MaxHeight = 0;
  HtFloatHint->Show(c.X, c.Y, 500, 500, Template, AElement ? AElement->Document : nullptr, Animation);
}

void THtPanel::HideFloatHint() {
  if (HtFloatHint) HtFloatHint->Hide(false);
}

void THtPanel::ShowElementFloatHint(TElement* AElement) {
  if (!HtFloatHint || !AElement) return;
  HintElement = AElement;
  const TPoint c = GetCursorPos();
  // The document's own markup: kept inside the panel's window and small.
  const TRect client = ClientRect();
  const TPoint origin = ClientToScreen(TPoint{client.Left, client.Top});
  HtFloatHint->Confine = TRect{origin.X, origin.Y, origin.X + client.Right - client.Left,
                               origin.Y + client.Bottom - client.Top};
  HtFloatHint->MaxWidth = kMaxElementHintWidth;
  HtFloatHint->MaxHeight = kMaxElementHintHeight;
  HtFloatHint->Show(c.X, c.Y, 200, 200, AElement->GetAttribute(u"floathint"), AElement->Document, fwaNone);
}

Boolean THtPanel::FloatHintShowing() const { return HtFloatHint && HtFloatHint->Showing(); }

}  // namespace ht
