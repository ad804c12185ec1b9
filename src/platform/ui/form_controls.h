// The native controls that form elements put on their host window: a one-line edit, a number box, a date and
// time picker, a drop-down list, an owner-drawn list box with items of their own heights, and a multi-line memo.
// Each is a TWinControl: bounds, visibility, enabled state, focus, OnEnter/OnExit and OnMouseMove come from the
// base and mean the same here (OnEnter and OnExit follow the keyboard focus moving into and out of the whole
// control, not the window being activated). Bounds are pixels of the parent control, and a control takes exactly
// the size it is given, smaller than the desktop theme would like included (the theme's padding shrinks first,
// then the content is clipped).
//
// Colours are control colours (0x00BBGGRR or system colours, see ui_types.h): code that holds 0xAARRGGBB swaps red
// and blue first (ARGBToControlColor); Color() is the background, Font().Color() the text. Font().Name() and
// Font().Height() (or Size()) choose the text's family and size. Text that reaches a control from outside (values,
// items, hints) is shown as plain text, never read as markup.
//
// OnChange: an edit, memo and number box raise it after every change of their text, typed or set by SetText
// (nothing when the text stays the same); a picker, combo box and list box raise their events (OnChange,
// OnChange, OnClick) only for what the user does, never for values set by code.
//
// Main thread only; constructing one opens the display and raises EDisplayError without one.
#pragma once

#include <memory>

#include "platform/rtl/date_time.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/controls.h"
#include "platform/ui/scroll_bar.h"

namespace ht {

HT_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
HT_ENUM(TBevelKind, bkNone, bkTile, bkSoft, bkFlat)
// The shift state has an ssHorizontal too: the scroll styles live in a namespace of their own, made visible by a
// using-directive, so that code seeing both names neither unqualified (scroll_style::ssHorizontal).
namespace scroll_style {
HT_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
}  // namespace scroll_style
using namespace scroll_style;
HT_ENUM(TNumberBoxMode, nbmInteger, nbmFloat, nbmCurrency)
HT_ENUM(TDateTimeKind, dtkDate, dtkTime, dtkDateTime)
HT_ENUM(TDTDateFormat, dfShort, dfLong)
HT_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)
HT_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw)
HT_ENUM(TOwnerDrawStateItem, odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight,
        odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit)
using TOwnerDrawState = TSet<TOwnerDrawStateItem, uint32_t>;

// Follows the keyboard focus through the native parts of one control (OnEnter, OnExit).
class TFocusFollower;

// 0xAARRGGBB (alpha ignored) to a control colour 0x00BBGGRR.
constexpr TColor ARGBToControlColor(Cardinal ARGB) noexcept {
  return static_cast<TColor>(((ARGB & 0xFFu) << 16) | (ARGB & 0xFF00u) | ((ARGB >> 16) & 0xFFu));
}
// A control colour as the desktop draws it, 0x00RRGGBB: system colours resolved; clNone and clDefault give
// Default.
Cardinal ControlColorToRGB(TColor Color, Cardinal Default = 0xFFFFFF) noexcept;

// ---- TEdit: one line of text ----

class TEdit : public TWinControl {
  HT_DECLARE_CLASS(TEdit, TWinControl)
 public:
  explicit TEdit(TComponent* AOwner = nullptr);
  ~TEdit() override;

  String Text() const;
  void SetText(const String& Value);
  // Characters (code points) the user may type; 0: no limit. Text set by code is cut to the limit too.
  Integer MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(Integer Value);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Shown in place of every character (a password field); 0 shows the text.
  Char PasswordChar() const noexcept { return FPasswordChar; }
  void SetPasswordChar(Char Value);
  // Grey text shown while the edit is empty.
  const String& TextHint() const noexcept { return FTextHint; }
  void SetTextHint(const String& Value);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // bsSingle (a frame) or bsNone; other values count as bsSingle.
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  // With AutoSize the height follows the font (the height a new edit has for it); SetBounds and SetHeight still
  // set any height until the font changes again.
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool Value);

  // The selection in UTF-16 positions from 0 (the caret when SelLength is 0).
  Integer SelStart() const;
  Integer SelLength() const;
  void SetSelStart(Integer Value);
  void SetSelLength(Integer Value);
  String SelText() const;
  void SelectAll();
  void Clear() { SetText(String()); }

  void SetFocus() override;
  bool Focused() const override;

  TNotifyEvent OnChange;

 protected:
  void Resize() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend struct TFormControlSignals;
  void ApplyStyle();
  void ApplyAutoSize();
  void TextChanged();
  void* FEntry = nullptr;  // GtkEntry*
  void* FCss = nullptr;    // GtkCssProvider*
  String FLastText;
  Integer FMaxLength = 0;
  bool FReadOnly = false;
  Char FPasswordChar = 0;
  String FTextHint;
  TAlignment FAlignment = taLeftJustify;
  TFormBorderStyle FBorderStyle = bsSingle;
  bool FAutoSize = true;
  bool FSettingText = false;
  std::unique_ptr<TFocusFollower> FFocus;
};

// ---- TNumberBox: a number with up and down steps ----
//
// Text is what the box shows; Value is that text read as a number ("." for the decimal point, whatever the
// locale; "," is taken for it too when there is no "."), held inside the limits. Numbers are shown with "."
// too: whole numbers in nbmInteger, up to Decimal digits after the point (trailing zeros dropped) in nbmFloat,
// exactly Decimal digits in nbmCurrency. Limits: both are 0 at first, which sets none; MinValue is the lowest
// value once it is not 0 or lies below MaxValue, and MaxValue the highest once it lies above MinValue. Typed text
// that is not a number stands until the user leaves the box or presses Enter, when the last valid value comes
// back.

// Its height follows its font (a line of text and the box around it), as a picker's and a combo box's do; SetBounds
// and SetHeight still set any height until the font changes again.
class TNumberBox : public TWinControl {
  HT_DECLARE_CLASS(TNumberBox, TWinControl)
 public:
  explicit TNumberBox(TComponent* AOwner = nullptr);
  ~TNumberBox() override;

  String Text() const;
  // A number is held inside the limits and shown in the mode's form; other text (an empty one included) leaves
  // the box empty, and Value is then 0 held inside the limits.
  void SetText(const String& Value);
  Double Value() const;
  void SetValue(Double Value);
  Integer ValueInt() const;
  void SetValueInt(Integer Value) { SetValue(Value); }

  TNumberBoxMode Mode() const noexcept { return FMode; }
  void SetMode(TNumberBoxMode Value);
  // Digits after the decimal point in nbmFloat and nbmCurrency, 0 .. 15; default 2.
  Integer Decimal() const noexcept { return FDecimal; }
  void SetDecimal(Integer Value);
  Double MinValue() const noexcept { return FMinValue; }
  void SetMinValue(Double Value);
  Double MaxValue() const noexcept { return FMaxValue; }
  void SetMaxValue(Double Value);
  // True when MaxValue > MinValue, so that Value is held between them.
  bool HasLimits() const noexcept { return FMaxValue > FMinValue; }
  // The lowest and highest value the box takes (the limits that apply, else the range a double holds exactly).
  Double LowestValue() const noexcept;
  Double HighestValue() const noexcept;
  // The step of the arrow buttons and keys (default 1) and of Page Up / Page Down (default 10).
  Double SmallStep() const noexcept { return FSmallStep; }
  void SetSmallStep(Double Value);
  Double LargeStep() const noexcept { return FLargeStep; }
  void SetLargeStep(Double Value);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);

  // The text a value is shown as in the current mode (held inside the limits first).
  String FormatValue(Double Value) const;

  void SetFocus() override;
  bool Focused() const override;

  TNotifyEvent OnChange;

 protected:
  void Resize() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend struct TFormControlSignals;
  Double Clamp(Double Value) const;
  void ApplyRange();
  void ApplyStyle();
  void TextChanged();
  void* FSpin = nullptr;  // GtkSpinButton*
  void* FCss = nullptr;
  String FLastText;
  Double FLastValue = 0;
  TNumberBoxMode FMode = nbmInteger;
  Integer FDecimal = 2;
  Double FMinValue = 0, FMaxValue = 0;
  Double FSmallStep = 1, FLargeStep = 10;
  bool FReadOnly = false;
  TAlignment FAlignment = taLeftJustify;
  TFormBorderStyle FBorderStyle = bsSingle;
  bool FSettingText = false;
  Integer FChrome = 0;  // height beyond a line of text
  std::unique_ptr<TFocusFollower> FFocus;
};

// ---- TDateTimePicker: a date (typed, or picked on a calendar that drops down) or a time of day ----
//
// The text is the value written with the picker's format settings (the user's locale unless set): ShortDateFormat
// or LongDateFormat for dtkDate, LongTimeFormat for dtkTime, both for dtkDateTime, or Format when it is not empty.
// Typed text is read back with the same settings when the user presses Enter or leaves the field; text that does
// not read as a date or time puts the last value back.

class TDateTimePicker : public TWinControl {
  HT_DECLARE_CLASS(TDateTimePicker, TWinControl)
 public:
  explicit TDateTimePicker(TComponent* AOwner = nullptr);
  ~TDateTimePicker() override;

  TDateTimeKind Kind() const noexcept { return FKind; }
  void SetKind(TDateTimeKind Value);
  // The whole value; Date is its day (the time of day kept), Time its time of day (the day kept).
  TDateTime DateTime() const noexcept { return FDateTime; }
  void SetDateTime(TDateTime Value);
  TDateTime Date() const;
  void SetDate(TDateTime Value);
  TDateTime Time() const;
  void SetTime(TDateTime Value);
  // Limits of the date (0: none); a value outside is moved inside.
  TDateTime MinDate() const noexcept { return FMinDate; }
  void SetMinDate(TDateTime Value);
  TDateTime MaxDate() const noexcept { return FMaxDate; }
  void SetMaxDate(TDateTime Value);
  TDTDateFormat DateFormat() const noexcept { return FDateFormat; }
  void SetDateFormat(TDTDateFormat Value);
  // A FormatDateTime pattern for the text; empty: by Kind and DateFormat.
  const String& Format() const noexcept { return FFormat; }
  void SetFormat(const String& Value);
  const TFormatSettings& FormatSettings() const noexcept { return FFormatSettings; }
  void SetFormatSettings(const TFormatSettings& Value);
  // What the field shows.
  String Text() const;
  // The value's text as the picker writes it.
  String FormatValue(TDateTime Value) const;

  // As if the user typed Text into the field and pressed Enter: read with the format settings (by Kind, or as a
  // date and time with a Format of its own); a value that changed raises OnChange. Text that does not read puts
  // the last value back and answers False.
  bool EnterText(const String& Text);

  // The calendar of a date picker (nothing for dtkTime).
  bool DroppedDown() const;
  void SetDroppedDown(bool Value);

  void SetFocus() override;
  bool Focused() const override;

  TNotifyEvent OnChange, OnDropDown, OnCloseUp;

 protected:
  void Resize() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend struct TFormControlSignals;
  TDateTime Limit(TDateTime Value) const;
  void ShowValue();
  bool CommitText();
  void UserSetDateTime(TDateTime Value);
  void ApplyStyle();
  void Layout();
  void* FEntry = nullptr;     // GtkEntry*
  void* FButton = nullptr;    // GtkMenuButton*
  void* FCalendar = nullptr;  // GtkCalendar*
  void* FPopover = nullptr;   // GtkPopover*
  void* FCss = nullptr;
  TDateTimeKind FKind = dtkDate;
  TDateTime FDateTime = 0;
  TDateTime FMinDate = 0, FMaxDate = 0;
  TDTDateFormat FDateFormat = dfShort;
  String FFormat;
  TFormatSettings FFormatSettings;
  bool FShowing = false;
  Integer FChrome = 0;
  std::unique_ptr<TFocusFollower> FFocus;
};

// ---- TComboBox: a list that drops down ----
//
// Items changes (Add, Assign, Clear ...) reach the list at once; Items().OnChange belongs to the combo box.

class TComboBox : public TWinControl {
  HT_DECLARE_CLASS(TComboBox, TWinControl)
 public:
  explicit TComboBox(TComponent* AOwner = nullptr);
  ~TComboBox() override;

  TStringList& Items() noexcept { return *FItems; }
  const TStringList& Items() const noexcept { return *FItems; }
  // The chosen item, -1 for none. Values outside the items choose none.
  Integer ItemIndex() const;
  void SetItemIndex(Integer Value);
  // csDropDownList: the chosen item's text (empty for none), and SetText chooses the item of that text.
  // csDropDown and csSimple: the text in the field, which the user may type. Owner-drawn styles count as
  // csDropDownList.
  String Text() const;
  void SetText(const String& Value);
  TComboBoxStyle Style() const noexcept { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  // Rows the open list should show before it scrolls (default 8). Kept for the caller: the desktop's drop-down
  // menu shows as many rows as the screen holds.
  Integer DropDownCount() const noexcept { return FDropDownCount; }
  void SetDropDownCount(Integer Value);
  TBevelKind BevelKind() const noexcept { return FBevelKind; }
  void SetBevelKind(TBevelKind Value);
  bool DroppedDown() const;
  void SetDroppedDown(bool Value);
  // Adds an item; the same as Items().Add.
  void AddItem(const String& Item);
  void Clear();
  // Chooses the item as the user does in the open list: the user's events follow (an index out of range does
  // nothing).
  void PickItem(Integer Index);

  void SetFocus() override;
  bool Focused() const override;

  // OnChange and OnClick both follow the user's choice (OnClick first); OnSelect too, last.
  TNotifyEvent OnChange, OnClick, OnSelect, OnDropDown, OnCloseUp;

 protected:
  void Resize() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend struct TFormControlSignals;
  void MakeWidget();
  void FillWidget();
  void ApplyStyle();
  void UserChanged();
  std::unique_ptr<TStringList> FItems;
  void* FCombo = nullptr;  // GtkComboBoxText*
  void* FCss = nullptr;
  TComboBoxStyle FStyle = csDropDown;
  Integer FDropDownCount = 8;
  TBevelKind FBevelKind = bkNone;
  Integer FQuiet = 0;  // changes made by code, not to be reported
  Integer FChrome = 0;
  std::unique_ptr<TFocusFollower> FFocus;
  // Set by the destructor while the user's notifications run: a handler may free the combo box (its owner's change
  // script replacing the document), and the notifications after it must then not read it.
  bool* FFreed = nullptr;
};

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

 private:
  friend class TListBox;
  void* FHandle = nullptr;
  TRect FItemRect;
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

// ---- TMemo: several lines of text ----
//
// Text joins the lines with "\n"; text set with "\r\n" or "\r" line breaks is kept with "\n".

class TMemo : public TWinControl {
  HT_DECLARE_CLASS(TMemo, TWinControl)
 public:
  explicit TMemo(TComponent* AOwner = nullptr);
  ~TMemo() override;

  String Text() const;
  void SetText(const String& Value);
  Integer LineCount() const;
  // A line without its line break; empty out of range.
  String Lines(Integer Index) const;
  // Characters (code points) the user may type in all; 0: no limit.
  Integer MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(Integer Value);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool Value);
  // Which scroll bars show when the text does not fit (ssNone: none; the text scrolls with the caret).
  TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  // Tab types a tab character (otherwise it moves the focus on).
  bool WantTabs() const noexcept { return FWantTabs; }
  void SetWantTabs(bool Value);
  void SelectAll();
  void Clear() { SetText(String()); }

  void SetFocus() override;
  bool Focused() const override;

  TNotifyEvent OnChange;

 protected:
  void Resize() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend struct TFormControlSignals;
  void ApplyStyle();
  void TextChanged();
  void* FScrolled = nullptr;  // GtkScrolledWindow*
  void* FView = nullptr;      // GtkTextView*
  void* FCss = nullptr;
  String FLastText;
  Integer FMaxLength = 0;
  bool FReadOnly = false;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  TAlignment FAlignment = taLeftJustify;
  TFormBorderStyle FBorderStyle = bsSingle;
  bool FWantTabs = false;
  bool FLimiting = false;
  bool FSettingText = false;
  std::unique_ptr<TFocusFollower> FFocus;
};

}  // namespace ht
