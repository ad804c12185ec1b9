// The list box of form elements (see form_control_parts.h for what every form control shares).
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/string_list.h"
#include "platform/ui/controls/form_control_parts.h"
#include "platform/ui/controls/scroll_bar.h"

namespace ht {

HT_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw)

// ---- TListBox: a list of items drawn by the control or by its owner ----
//
// lbStandard draws each item's text; lbOwnerDrawFixed and lbOwnerDrawVariable leave the drawing to DrawItem
// (OnDrawItem), and lbOwnerDrawVariable asks MeasureItem (OnMeasureItem) for each item's height, starting from
// ItemHeight. Heights are kept until the items, the width, the font or the style change, or RecreateWnd. Items
// sit from the top of the client area inside the border (1 pixel for bsSingle), one under the other, and scroll
// with a vertical bar when they do not fit; the area below the last item is filled with Color.
//
// The context an item is measured or drawn on: the native drawing context (a cairo context; for measuring, one
// over a scratch surface) in client pixels, clipped to the item while it is drawn. Valid only during the call.

class TListItemCanvas {
 public:
  void* Handle() const noexcept { return FHandle; }
  // The item's rectangle in client pixels (for measuring: the width the item has, from top 0).
  const TRect& ItemRect() const noexcept { return FItemRect; }
  // The colours the control chose for the item: its background (the selection's when it is selected) and its text.
  TColor BrushColor() const noexcept { return FBrushColor; }
  TColor FontColor() const noexcept { return FFontColor; }

  // Painting on the context in client pixels (nothing without one).
  void FillRect(const TRect& R, TColor Color) const;
  // A one-pixel line from (X1, Y1) to (X2, Y2).
  void Line(Integer X1, Integer Y1, Integer X2, Integer Y2, TColor Color) const;
  // Text as it is (never markup) in the font's family, pixel size and style; its top left at X, Y.
  void TextOut(Integer X, Integer Y, const String& Text, const TFont& Font, TColor Color) const;
  // The width in pixels that TextOut takes.
  Integer TextWidth(const String& Text, const TFont& Font) const;

 private:
  friend class TListBox;
  friend struct TComboItemPainter;
  void* FHandle = nullptr;
  TRect FItemRect;
  TColor FBrushColor = clNone;
  TColor FFontColor = clNone;
};

using TMeasureItemEvent = std::function<void(TWinControl* Control, Integer Index, Integer& Height,
                                             const TListItemCanvas& Canvas)>;
using TDrawItemEvent = std::function<void(TWinControl* Control, Integer Index, const TRect& Rect,
                                          TOwnerDrawState State, const TListItemCanvas& Canvas)>;

class TListBox : public TWinControl {
  HT_DECLARE_CLASS(TListBox, TWinControl)
 public:
  explicit TListBox(TComponent* AOwner = nullptr);
  ~TListBox() override;

  // Items().OnChange belongs to the list box.
  TStringList& Items() noexcept { return *FItems; }
  const TStringList& Items() const noexcept { return *FItems; }
  Integer Count() const { return FItems->Count(); }
  void AddItem(const String& Item);
  void Clear();

  TListBoxStyle Style() const noexcept { return FStyle; }
  void SetStyle(TListBoxStyle Value);
  // The height of every item of lbStandard and lbOwnerDrawFixed, and the height MeasureItem starts from; at least
  // 1. A new list box takes the height of a line of its font.
  Integer ItemHeight() const noexcept { return FItemHeight; }
  void SetItemHeight(Integer Value);

  // The focused item (the one chosen without MultiSelect), -1 for none; out of range chooses none.
  Integer ItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(Integer Value);
  bool MultiSelect() const noexcept { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  // With MultiSelect every item has its own flag; without, only ItemIndex is selected. Out of range: false, and
  // setting does nothing.
  bool Selected(Integer Index) const;
  void SetSelected(Integer Index, bool Value);
  Integer SelCount() const;
  // The first item shown at the top.
  Integer TopIndex() const;
  void SetTopIndex(Integer Value);
  // An item's rectangle in client pixels (scrolling applied); empty out of range.
  TRect ItemRect(Integer Index);
  // The item under a client point; -1 below the last item (or, with Existing false, Count()).
  Integer ItemAtPos(const TPoint& Pos, bool Existing = true);
  // The height of all items together.
  Integer ContentHeight();

  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBevelKind BevelKind() const noexcept { return FBevelKind; }
  void SetBevelKind(TBevelKind Value);
  // Forgets every measured height (the items are measured again before they are next needed) and repaints.
  void RecreateWnd();
  // Chooses the item as a click on it does (Shift and Ctrl as with the click): OnClick follows (an index out of
  // range does nothing).
  void PickItem(Integer Index, TShiftState Shift = TShiftState());

  // The user chose an item (a click, or a key that moved the choice).
  TNotifyEvent OnClick, OnDblClick;
  TMeasureItemEvent OnMeasureItem;
  TDrawItemEvent OnDrawItem;

 protected:
  // Defaults: OnMeasureItem (keeping Height when not assigned) and OnDrawItem (for lbStandard, or without
  // OnDrawItem: the item's text on the selection or background colour).
  virtual void MeasureItem(Integer Index, Integer& Height, const TListItemCanvas& Canvas);
  virtual void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State, const TListItemCanvas& Canvas);
  void Paint() override;
  void Resize() override;
  void FontChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  void ItemsChanged();
  void EnsureHeights();
  void UpdateScrollBar();
  void ScheduleLayout();
  Integer Border() const;
  TRect ItemsArea() const;
  void ScrollTo(Integer Y);
  void MakeVisible(Integer Index);
  void UserChoose(Integer Index, TShiftState Shift);
  // Set by the destructor while a press is handled: OnClick may free the list box (its owner's change script
  // replacing the document), and the press must then not go on reading it.
  bool* FFreed = nullptr;
  void DrawDefaultItem(Integer Index, const TRect& Rect, TOwnerDrawState State, const TListItemCanvas& Canvas);
  std::unique_ptr<TStringList> FItems;
  std::unique_ptr<IHtScrollBar> FScrollBar;
  std::vector<Integer> FHeights;  // per item, valid while FHeightsValid
  std::vector<bool> FSelected;
  bool FHeightsValid = false;
  Integer FMeasuredWidth = -1;
  TListBoxStyle FStyle = lbStandard;
  Integer FItemHeight = 16;
  bool FItemHeightSet = false;  // set by the caller, no longer following the font
  Integer FItemIndex = -1;
  Integer FAnchor = -1;
  bool FMultiSelect = false;
  Integer FScrollY = 0;
  TFormBorderStyle FBorderStyle = bsSingle;
  TBevelKind FBevelKind = bkNone;
  bool FMeasuring = false;
  unsigned FLayoutIdle = 0;  // idle source that measures and places the scroll bar
};

}  // namespace ht
