/*
 * Keeps an element's two scroll offsets in step with a pair of scroll bars and places those bars
 * on the host control. Layout hands in ranges and visibility through SetBars, and Updatepos then
 * turns the element's border box into bar rectangles. Offsets change through SetOffset, whether
 * code asks for a position or a user move arrives through OnChange and Change. The stored offsets
 * outlive the bar objects, so replacing the headless pair loses no scroll position.
 */
#include "layout/overflow_data.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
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

// The handlers sit on the bar objects themselves, so this must run again whenever HBar and VBar
// are replaced. Capturing this holds because the bars are owned here.
void TOverflowData::WireBars() {
  // A user move scrolls the element.
  HBar->OnChange = [this](IHtScrollBar*) { Change(); };
  VBar->OnChange = [this](IHtScrollBar*) { Change(); };
}

void TOverflowData::Change() {
  // The bar that did not move reports the offset already stored, so its call returns early.
  SetVOffset(VBar->Position());
  SetHOffset(HBar->Position());
  THtDocument* doc = FElement ? FElement->Document : nullptr;
  if (doc) doc->NeedRepaint = true;
  // Runs last, so that a handler reading the offsets sees the new ones.
  if (FElement) FElement->RunImmediateEvent(u"scroll");
}

void TOverflowData::MakeBars() {
  if (FBarsMade) return;
  FBarsMade = true;
  TObject* host = FElement && FElement->Document ? FElement->Document->Control : nullptr;
  HBar = CreateScrollBar(host, sbHorizontal);
  // Both bars take the height of a horizontal bar as their thickness.
  FBarSize = HBar->Thickness();
  VBar = CreateScrollBar(host, sbVertical);
  HBar->SetVisible(false);
  VBar->SetVisible(false);
  // Range and page go in before the position, which is only meaningful within them.
  HBar->SetParams(0, HValues.Max, HValues.PageSize);
  VBar->SetParams(0, VValues.Max, VValues.PageSize);
  HBar->SetPositionSilently(FHOffset);
  VBar->SetPositionSilently(FVOffset);
  WireBars();
}

Integer TOverflowData::BarThickness(TScrollBarKind) {
  MakeBars();
  return FBarSize;
}

void TOverflowData::SetBars(const TScrollBarValues& V, const TScrollBarValues& H, Boolean AVVisible,
                            Boolean AHVisible) {
  VValues = V;
  HValues = H;
  VVisible = AVVisible;
  HVisible = AHVisible;
  // The values are stored first because MakeBars reads them from the fields.
  if (VVisible || HVisible) MakeBars();
  VBar->SetParams(0, V.Max, V.PageSize);
  HBar->SetParams(0, H.Max, H.PageSize);
}

void TOverflowData::SetOffset(IHtScrollBar& Bar, Integer& Offset, Integer Value) {
  // With Max 500 and PageSize 200 the highest offset is 300, so a request for 450 stores 300;
  // content shorter than its page gives 0.
  const Integer high = std::max(0, Bar.Max() - Bar.PageSize());
  Value = std::clamp(Value, 0, high);
  if (Value == Offset) return;
  // Silent, since the change handler would lead back here through Change.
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
  THtCanvas* surface = doc ? doc->Surface.get() : nullptr;
  const auto device = [surface](Single v) {
    // Clamped before the cast, because converting a float outside the Integer range is undefined.
    return surface ? surface->Scale(v) : static_cast<Integer>(std::nearbyint(std::clamp(v, -1e9f, 1e9f)));
  };
  const auto round = [](Single v) { return static_cast<Integer>(std::nearbyint(std::clamp(v, -1e9f, 1e9f))); };
  // The border box's corners in host-control pixels.
  const TRectF b = FElement->BorderRect();
  const TPoint topLeft = FElement->ClientToDestCanvas(TPoint{round(b.Left), round(b.Top)});
  const TPoint bottomRight = FElement->ClientToDestCanvas(TPoint{round(b.Right), round(b.Bottom)});
  HBar->SetVisible(HVisible);
  VBar->SetVisible(VVisible);
  if (HVisible) {
    // The vertical bar keeps the shared corner: a 300 pixel box with 17 pixel bars leaves the
    // horizontal one 283.
    const Integer width = device(b.Right - b.Left) - (VVisible ? FBarSize : 0);
    const TRect r{topLeft.X, bottomRight.Y - FBarSize, topLeft.X + width, bottomRight.Y};
    const TRect now = HBar->Bounds();
    if (now.Left != r.Left || now.Top != r.Top || now.Right - now.Left != r.Right - r.Left) HBar->SetBounds(r);
  }
  if (VVisible) {
    const Integer height = device(FElement->InnerHeight + FElement->PaddingTop + FElement->PaddingBottom);
    const TRect r{bottomRight.X - FBarSize, topLeft.Y, bottomRight.X, topLeft.Y + height};
    const TRect now = VBar->Bounds();
    if (now.Left != r.Left || now.Top != r.Top || now.Bottom - now.Top != r.Bottom - r.Top) {
      VBar->SetBounds(r);
      if (doc) doc->NeedRepaint = true;
    }
  }
}

}  // namespace ht
