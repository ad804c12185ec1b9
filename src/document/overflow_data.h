// The scroll bars of an element whose overflow scrolls: one horizontal and one vertical bar on the document's host
// control (headless bars without one), the scroll offsets they stand for, and their placement along the element's
// border box.
#pragma once

#include <memory>

#include "platform/rtl/object.h"
#include "platform/ui/scroll_bar.h"

namespace ht {

class TElement;

class TOverflowData : public TObject {
  HT_DECLARE_CLASS(TOverflowData, TObject)

 public:
  // Both bars start hidden.
  explicit TOverflowData(TElement* E);
  ~TOverflowData() override;

  std::unique_ptr<IHtScrollBar> HBar;
  std::unique_ptr<IHtScrollBar> VBar;
  Boolean VVisible = false;  // set by layout
  Boolean HVisible = false;

  Integer HOffset() const { return FHOffset; }
  Integer VOffset() const { return FVOffset; }
  // Clamp to 0 .. Max - PageSize of the bar, move the bar without its change handler, store, repaint.
  void SetHOffset(Integer Value);
  void SetVOffset(Integer Value);
  // Places the bars along the element's border box in host-control pixels and shows the ones that are visible;
  // all hidden for an invisible element or a paged document.
  void Updatepos();

 private:
  void SetOffset(IHtScrollBar& Bar, Integer& Offset, Integer Value);
  TElement* FElement;
  Integer FHOffset = 0;
  Integer FVOffset = 0;
};

}  // namespace ht
