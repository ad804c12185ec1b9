// The scroll bars of an element whose overflow scrolls: one horizontal and one vertical bar on the document's host
// control (headless bars without one), the scroll offsets they stand for, and their placement along the element's
// border box.
//
// Layout keeps each bar's values here and makes the platform bars only when one is first shown: a message with
// thousands of "overflow: auto" boxes whose content fits makes no widgets.
#pragma once

#include <memory>

#include "platform/rtl/object.h"
#include "platform/ui/controls/scroll_bar.h"

namespace ht {

class TElement;

// What layout sets on one bar: its range and page, and the step of a page move.
struct TScrollBarValues {
  Integer Max = 0;
  Integer PageSize = 0;
  Integer LargeChange = 1;
};

class TOverflowData : public TObject {
  HT_DECLARE_CLASS(TOverflowData, TObject)

 public:
  // The bars start headless and hidden (MakeBars).
  explicit TOverflowData(TElement* E);
  ~TOverflowData() override;

  // Headless bars (no widget) until MakeBars puts platform bars on the host control in their place (native bars on
  // a viewer panel).
  std::unique_ptr<IHtScrollBar> HBar;
  std::unique_ptr<IHtScrollBar> VBar;
  TScrollBarValues HValues, VValues;   // set by layout, kept also while no bars are made
  Boolean VVisible = false;  // set by layout
  Boolean HVisible = false;

  // Makes both platform bars on the host control, hidden, with the values kept so far; nothing when made.
  void MakeBars();
  Boolean HasBars() const { return FBarsMade; }
  // The thickness of a bar that is to be shown (makes the bars): both bars are as thick as a horizontal bar is
  // high.
  Integer BarThickness(TScrollBarKind Kind);
  // The thickness both bars take (FBarSize), 0 until the bars are made.
  Integer BarSize() const { return FBarSize; }
  // Stores the values and visibility that layout computed; the bars are made when one is visible and, once made,
  // follow the values.
  void SetBars(const TScrollBarValues& V, const TScrollBarValues& H, Boolean AVVisible, Boolean AHVisible);

  Integer HOffset() const { return FHOffset; }
  Integer VOffset() const { return FVOffset; }
  // Clamp to 0 .. Max - PageSize of the bar; the same offset again does nothing; otherwise move the bar without its
  // change handler, store, repaint.
  void SetHOffset(Integer Value);
  void SetVOffset(Integer Value);
  // Places the bars along the element's border box in host-control pixels and shows the ones that are visible;
  // all hidden for an invisible element or a paged document. A bar is moved only when its place changed; a moved
  // vertical bar asks the document for a repaint.
  void Updatepos();
  // A user move of either bar: both offsets follow the bars, the document repaints and the element's "scroll"
  // event runs at once.
  void Change();

 private:
  void WireBars();
  void SetOffset(IHtScrollBar& Bar, Integer& Offset, Integer Value);
  TElement* FElement;
  Integer FHOffset = 0;
  Integer FVOffset = 0;
  Integer FBarSize = 0;
  Boolean FBarsMade = false;
};

}  // namespace ht
