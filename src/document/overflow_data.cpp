/*
 * Keeps the scroll position of one element and the two bars that show it. Construction fills both
 * bar slots with headless bars; MakeBars swaps them, once, for bars created on the document's
 * control. The offsets and ranges are stored beside the bars, so the swap loses neither. An offset
 * changes either through a bar's OnChange handler or through SetOffset, and both ways ask the
 * document to repaint. Updatepos turns the element's border box into bar bounds and applies the
 * visible flags.
 */
#include "document/overflow_data.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"

namespace ht {

HT_DEFINE_CLASS(TOverflowData)

TOverflowData::TOverflowData(TElement* E) : FElement(E) {
  // Headless stand-ins hold the values until a bar is first shown; they make no widget.
  HBar = std::make_unique<THtHeadlessScrollBar>(sbHorizontal);
  VBar = std::make_unique<THtHeadlessScrollBar>(sbVertical);
  WireBars();
}

TOverflowData::~TOverflowData() = default;

// The handlers belong to the bar objects, so this must run again whenever HBar or VBar is
// replaced.
void TOverflowData::WireBars() {
  // A user move scrolls the element.
  HBar->OnChange = [this](IHtScrollBar* Bar) { FHOffset = Bar->Position(); if (FElement && FElement->Document) FElement->Document->Repaint(); };
  VBar->OnChange = [this](IHtScrollBar* Bar) { FVOffset = Bar->Position(); if (FElement && FElement->Document) FElement->Document->Repaint(); };
}

void TOverflowData::MakeBars() {
  if (FBarsMade) return;
  FBarsMade = true;
  TObject* host = FElement && FElement->Document ? FElement->Document->Control : nullptr;
  HBar = CreateScrollBar(host, sbHorizontal);
  VBar = CreateScrollBar(host, sbVertical);
  HBar->SetVisible(false);
  VBar->SetVisible(false);
  // The new bars know nothing yet: they take the stored range first, then the offset reached so
  // far, silently, so that no change handler runs during the swap.
  HBar->SetParams(0, HValues.Max, HValues.PageSize);
  VBar->SetParams(0, VValues.Max, VValues.PageSize);
  HBar->SetPositionSilently(FHOffset);
  VBar->SetPositionSilently(FVOffset);
  WireBars();
}

Integer TOverflowData::BarThickness(TScrollBarKind Kind) {
  // Measuring needs the final bars, so asking for a thickness creates them even if neither is
  // shown.
  MakeBars();
  return Kind == sbVertical ? VBar->Thickness() : HBar->Thickness();
}

void TOverflowData::SetBars(const TScrollBarValues& V, const TScrollBarValues& H, Boolean AVVisible,
                            Boolean AHVisible) {
  VValues = V;
  HValues = H;
  VVisible = AVVisible;
  HVisible = AHVisible;
  if (VVisible || HVisible) MakeBars();
  // While no bar has been needed this reaches the headless ones; VValues and HValues keep the
  // numbers for MakeBars.
  VBar->SetParams(0, V.Max, V.PageSize);
  HBar->SetParams(0, H.Max, H.PageSize);
}

void TOverflowData::SetOffset(IHtScrollBar& Bar, Integer& Offset, Integer Value) {
  // With Max 1000 and PageSize 300 the highest offset is 700. Content shorter than the page gives
  // 0, which also keeps the bounds of clamp in order.
  const Integer high = std::max(0, Bar.Max() - Bar.PageSize());
  Value = std::clamp(Value, 0, high);
  Bar.SetPositionSilently(Value);
  Offset = Value;
  if (FElement && FElement->Document) FElement->Document->Repaint();
}

void TOverflowData::SetHOffset(Integer Value) { SetOffset(*HBar, FHOffset, Value); }
void TOverflowData::SetVOffset(Integer Value) { SetOffset(*VBar, FVOffset, Value); }

void TOverflowData::Updatepos() {
  // Bars never shown were never made: nothing to place.
  if (!HasBars() && !VVisible && !HVisible) return;
  if (VVisible || HVisible) MakeBars();
  THtDocument* doc = FElement ? FElement->Document : nullptr;
  if (!FElement || !FElement->Visible() || (doc && doc->Paged)) {
    HBar->SetVisible(false);
    VBar->SetVisible(false);
    return;
  }
  const Single scale = doc && doc->Surface ? doc->Surface->Scene.Scale : 1;
  const Single offX = doc ? doc->FDocOffsetX : 0;
  const Single offY = doc ? doc->FDocOffsetY : 0;
  TRectF b = FElement->BorderRect();
  const Single left = (FElement->GetRealLeft() + b.Left + offX) * scale;
  const Single top = (FElement->GetRealTop() + b.Top + offY) * scale;
  const Single right = (FElement->GetRealLeft() + b.Right + offX) * scale;
  const Single bottom = (FElement->GetRealTop() + b.Bottom + offY) * scale;
  // The clamp comes before the cast because converting a float outside the integer range is
  // undefined.
  const auto px = [](Single v) { return static_cast<Integer>(std::nearbyint(std::clamp(v, -1e9f, 1e9f))); };
  const Integer vw = VBar->Thickness();
  const Integer hh = HBar->Thickness();
  // Where both bars show, each stops short of the corner. With right 200, bottom 100 and both 16
  // thick, the vertical bar covers x 184 to 200 and ends at y 84, the horizontal one ends at x
  // 184.
  VBar->SetBounds(TRect{px(right) - vw, px(top), px(right), px(bottom) - (HVisible ? hh : 0)});
  HBar->SetBounds(TRect{px(left), px(bottom) - hh, px(right) - (VVisible ? vw : 0), px(bottom)});
  VBar->SetVisible(VVisible);
  HBar->SetVisible(HVisible);
}

}  // namespace ht
