// Stand-ins with the names of the platform's form controls, for builds made before those controls exist: they keep
// items, indexes and flags but have no window behaviour. Removed once the real controls are in the tree.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/string_list.h"
#include "platform/ui/controls.h"

namespace ht {

// Form controls reduced to plain state: each is a TWinControl whose setters store a value, or
// accept and drop it where only a window could show it. No setter here raises OnChange or OnClick,
// so code that waits for those events must raise them itself. Items go in before an index is
// chosen, because an index is checked against the count at the moment it is set. Two helpers
// convert colours between ARGB and the order controls use, with red in the low byte.
HT_ENUM(TBevelKind, bkNone, bkTile, bkSoft, bkFlat)
namespace scroll_style {
HT_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
}  // namespace scroll_style
using namespace scroll_style;
HT_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)
HT_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw)
HT_ENUM(TOwnerDrawStateItem, odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight,
        odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit)
using TOwnerDrawState = TSet<TOwnerDrawStateItem, uint32_t>;

// Red and blue change places and alpha is dropped: 0xFF112233 becomes 0x332211. With the top byte
// clear the result is not negative, so ControlColorToRGB will not answer Default for it.
constexpr TColor ARGBToControlColor(Cardinal ARGB) noexcept {
  return static_cast<TColor>(((ARGB & 0xFFu) << 16) | (ARGB & 0xFF00u) | ((ARGB >> 16) & 0xFFu));
}
// Swaps the bytes back, 0x332211 giving 0x112233 with a zero alpha byte; a negative colour gives
// Default instead.
inline Cardinal ControlColorToRGB(TColor Color, Cardinal Default = 0xFFFFFF) noexcept {
  return Color < 0 ? Default : ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
}

class TComboBox : public TWinControl {
  HT_DECLARE_CLASS(TComboBox, TWinControl)
 public:
  explicit TComboBox(TComponent* AOwner = nullptr) : TWinControl(AOwner) {}
  TStringList& Items() noexcept { return FItems; }
  Integer ItemIndex() const { return FItemIndex; }
  // With three items 2 is kept, while 3 or -1 clears the selection to -1, for which Text() is
  // empty.
  void SetItemIndex(Integer Value) { FItemIndex = Value >= 0 && Value < FItems.Count() ? Value : -1; }
  String Text() const { return FItemIndex >= 0 ? FItems.Get(FItemIndex) : String(); }
  void SetStyle(TComboBoxStyle) {}
  void SetDropDownCount(Integer) {}
  void SetBevelKind(TBevelKind) {}
  void AddItem(const String& Item) { FItems.Add(Item); }
  TNotifyEvent OnChange, OnClick;

 private:
  TStringList FItems;
  Integer FItemIndex = -1;
};

// Handle() is null and the rectangle keeps its initial value, so a drawing override must cope with
// both.
class TListItemCanvas {
 public:
  void* Handle() const noexcept { return nullptr; }
  const TRect& ItemRect() const noexcept { return FItemRect; }

 private:
  TRect FItemRect;
};

class TListBox : public TWinControl {
  HT_DECLARE_CLASS(TListBox, TWinControl)
 public:
  explicit TListBox(TComponent* AOwner = nullptr) : TWinControl(AOwner) {}
  TStringList& Items() noexcept { return FItems; }
  Integer Count() const { return FItems.Count(); }
  void AddItem(const String& Item) { FItems.Add(Item); }
  void SetStyle(TListBoxStyle) {}
  Integer ItemHeight() const noexcept { return FItemHeight; }
  void SetItemHeight(Integer Value) { FItemHeight = Value; }
  Integer ItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(Integer Value) { FItemIndex = Value >= 0 && Value < Count() ? Value : -1; }
  bool MultiSelect() const noexcept { return FMultiSelect; }
  void SetMultiSelect(bool Value) { FMultiSelect = Value; }
  // FSelected grows only in SetSelected and may be shorter than the list; an item past its end
  // counts as not selected.
  bool Selected(Integer Index) const { return Index >= 0 && Index < static_cast<Integer>(FSelected.size()) && FSelected[Index]; }
  void SetSelected(Integer Index, bool Value) {
    if (Index < 0 || Index >= Count()) return;
    // One flag per item, new ones false: in a list of five, a first SetSelected(3, true) makes
    // five flags with only the fourth set. FItemIndex and FMultiSelect play no part.
    FSelected.resize(static_cast<size_t>(Count()));
    FSelected[static_cast<size_t>(Index)] = Value;
  }
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
  void SetBevelKind(TBevelKind) {}
  void RecreateWnd() {}
  TNotifyEvent OnClick;

 protected:
  // Empty hooks for owner-drawing subclasses; nothing in this class calls them.
  virtual void MeasureItem(Integer, Integer&, const TListItemCanvas&) {}
  virtual void DrawItem(Integer, const TRect&, TOwnerDrawState, const TListItemCanvas&) {}

 private:
  TStringList FItems;
  std::vector<bool> FSelected;
  Integer FItemHeight = 16;
  Integer FItemIndex = -1;
  bool FMultiSelect = false;
  TFormBorderStyle FBorderStyle = bsSingle;
};

class TMemo : public TWinControl {
  HT_DECLARE_CLASS(TMemo, TWinControl)
 public:
  explicit TMemo(TComponent* AOwner = nullptr) : TWinControl(AOwner) {}
  String Text() const { return FText; }
  void SetText(const String& Value) { FText = Value; }
  void SetScrollBars(TScrollStyle) {}
  void SetBorderStyle(TFormBorderStyle) {}
  TNotifyEvent OnChange;

 private:
  String FText;
};

}  // namespace ht
