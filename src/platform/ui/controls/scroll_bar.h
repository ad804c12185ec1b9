// Scroll bars as the engine's overflow data drives them: range, page size and position, placed in host-control
// pixels, shown or hidden, with a change handler for user scrolling. A factory makes them on a host control; the
// headless bar (17 pixels thick, no window) serves tests, tools and documents without a host control. The GTK bar
// comes with the viewer control.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/geometry.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

HT_ENUM(TScrollBarKind, sbHorizontal, sbVertical)

class IHtScrollBar {
 public:
  virtual ~IHtScrollBar() = default;

  virtual TScrollBarKind Kind() const = 0;
  // The bar's thickness across its direction, in pixels.
  virtual Integer Thickness() const = 0;
  virtual Integer Min() const = 0;
  virtual Integer Max() const = 0;
  virtual Integer PageSize() const = 0;
  virtual Integer Position() const = 0;
  // Range and page; the position is held inside Min .. Max - PageSize.
  virtual void SetParams(Integer AMin, Integer AMax, Integer APageSize) = 0;
  // Moves the thumb without calling OnChange (the owner moved the content itself).
  virtual void SetPositionSilently(Integer Value) = 0;
  virtual TRect Bounds() const = 0;
  virtual void SetBounds(const TRect& R) = 0;
  virtual Boolean Visible() const = 0;
  virtual void SetVisible(Boolean Value) = 0;

  // Called when the user moves the bar.
  std::function<void(IHtScrollBar* Sender)> OnChange;
  // Called first, on a native bar, with what the user did (line, page, end or thumb: the host's codes 0 .. 7) and
  // the value the bar would take; True: the host moves the view and the thumb itself (OnChange does not run).
  std::function<Boolean(IHtScrollBar* Sender, Integer Code, Integer Value)> OnScrollCode;
};

// Makes a bar of the kind on a host control (nil: none).
using THtScrollBarFactory = std::function<std::unique_ptr<IHtScrollBar>(TObject* Host, TScrollBarKind Kind)>;

// The factory CreateScrollBar uses; an empty one restores the headless bars.
void SetScrollBarFactory(THtScrollBarFactory Factory);
std::unique_ptr<IHtScrollBar> CreateScrollBar(TObject* Host, TScrollBarKind Kind);

// A bar without a window: it keeps its state and reports user moves only when asked to (UserScroll).
class THtHeadlessScrollBar : public IHtScrollBar {
 public:
  static constexpr Integer DefaultThickness = 17;
  explicit THtHeadlessScrollBar(TScrollBarKind AKind) : FKind(AKind) {}

  TScrollBarKind Kind() const override { return FKind; }
  Integer Thickness() const override { return DefaultThickness; }
  Integer Min() const override { return FMin; }
  Integer Max() const override { return FMax; }
  Integer PageSize() const override { return FPageSize; }
  Integer Position() const override { return FPosition; }
  void SetParams(Integer AMin, Integer AMax, Integer APageSize) override;
  void SetPositionSilently(Integer Value) override;
  TRect Bounds() const override { return FBounds; }
  void SetBounds(const TRect& R) override { FBounds = R; }
  Boolean Visible() const override { return FVisible; }
  void SetVisible(Boolean Value) override { FVisible = Value; }
  // As if the user dragged the thumb to Value: the position moves and OnChange runs.
  void UserScroll(Integer Value);

 private:
  Integer Clamp(Integer Value) const;
  TScrollBarKind FKind;
  Integer FMin = 0, FMax = 0, FPageSize = 0, FPosition = 0;
  TRect FBounds;
  Boolean FVisible = false;
};

}  // namespace ht
