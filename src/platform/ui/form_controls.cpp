#include "platform/ui/form_controls.h"

#include "base/graphics_routines.h"

namespace ht {

HT_DEFINE_CLASS(TEdit)
HT_DEFINE_CLASS(TNumberBox)
HT_DEFINE_CLASS(TDateTimePicker)
HT_DEFINE_CLASS(TComboBox)
HT_DEFINE_CLASS(TListBox)
HT_DEFINE_CLASS(TMemo)

Cardinal ControlColorToRGB(TColor Color, Cardinal Default) noexcept {
  if (Color == clNone || Color == clDefault) return Default;
  const Cardinal bgr = static_cast<Cardinal>(ResolveSysColor(Color));
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// ---- TEdit ----
TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {}
TEdit::~TEdit() = default;
String TEdit::Text() const { return FLastText; }
void TEdit::SetText(const String& Value) { FLastText = Value; }
void TEdit::SetMaxLength(Integer Value) { FMaxLength = Value; }
void TEdit::SetReadOnly(bool Value) { FReadOnly = Value; }
void TEdit::SetPasswordChar(Char Value) { FPasswordChar = Value; }
void TEdit::SetTextHint(const String& Value) { FTextHint = Value; }
void TEdit::SetAlignment(TAlignment Value) { FAlignment = Value; }
void TEdit::SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
void TEdit::SetAutoSize(bool Value) { FAutoSize = Value; }
Integer TEdit::SelStart() const { return 0; }
Integer TEdit::SelLength() const { return 0; }
void TEdit::SetSelStart(Integer) {}
void TEdit::SetSelLength(Integer) {}
String TEdit::SelText() const { return String(); }
void TEdit::SelectAll() {}
void TEdit::SetFocus() { TWinControl::SetFocus(); }
bool TEdit::Focused() const { return TWinControl::Focused(); }
void TEdit::Resize() { TWinControl::Resize(); }
void TEdit::FontChanged() { TWinControl::FontChanged(); }
void TEdit::ColorChanged() { TWinControl::ColorChanged(); }

// ---- TNumberBox ----
TNumberBox::TNumberBox(TComponent* AOwner) : TWinControl(AOwner) {}
TNumberBox::~TNumberBox() = default;
String TNumberBox::Text() const { return FLastText; }
void TNumberBox::SetText(const String& Value) { FLastText = Value; }
Double TNumberBox::Value() const { return FLastValue; }
void TNumberBox::SetValue(Double Value) { FLastValue = Value; }
Integer TNumberBox::ValueInt() const { return static_cast<Integer>(FLastValue); }
void TNumberBox::SetMode(TNumberBoxMode Value) { FMode = Value; }
void TNumberBox::SetDecimal(Integer Value) { FDecimal = Value; }
void TNumberBox::SetMinValue(Double Value) { FMinValue = Value; }
void TNumberBox::SetMaxValue(Double Value) { FMaxValue = Value; }
void TNumberBox::SetSmallStep(Double Value) { FSmallStep = Value; }
void TNumberBox::SetLargeStep(Double Value) { FLargeStep = Value; }
void TNumberBox::SetReadOnly(bool Value) { FReadOnly = Value; }
void TNumberBox::SetAlignment(TAlignment Value) { FAlignment = Value; }
void TNumberBox::SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
String TNumberBox::FormatValue(Double) const { return String(); }
void TNumberBox::SetFocus() { TWinControl::SetFocus(); }
bool TNumberBox::Focused() const { return TWinControl::Focused(); }
void TNumberBox::Resize() { TWinControl::Resize(); }
void TNumberBox::FontChanged() { TWinControl::FontChanged(); }
void TNumberBox::ColorChanged() { TWinControl::ColorChanged(); }

// ---- TDateTimePicker ----
TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner), FFormatSettings(ht::FormatSettings()) {}
TDateTimePicker::~TDateTimePicker() = default;
void TDateTimePicker::SetKind(TDateTimeKind Value) { FKind = Value; }
void TDateTimePicker::SetDateTime(TDateTime Value) { FDateTime = Value; }
TDateTime TDateTimePicker::Date() const { return FDateTime; }
void TDateTimePicker::SetDate(TDateTime Value) { FDateTime = Value; }
TDateTime TDateTimePicker::Time() const { return FDateTime; }
void TDateTimePicker::SetTime(TDateTime Value) { FDateTime = Value; }
void TDateTimePicker::SetMinDate(TDateTime Value) { FMinDate = Value; }
void TDateTimePicker::SetMaxDate(TDateTime Value) { FMaxDate = Value; }
void TDateTimePicker::SetDateFormat(TDTDateFormat Value) { FDateFormat = Value; }
void TDateTimePicker::SetFormat(const String& Value) { FFormat = Value; }
void TDateTimePicker::SetFormatSettings(const TFormatSettings& Value) { FFormatSettings = Value; }
String TDateTimePicker::Text() const { return String(); }
String TDateTimePicker::FormatValue(TDateTime) const { return String(); }
bool TDateTimePicker::DroppedDown() const { return false; }
void TDateTimePicker::SetDroppedDown(bool) {}
void TDateTimePicker::SetFocus() { TWinControl::SetFocus(); }
bool TDateTimePicker::Focused() const { return TWinControl::Focused(); }
void TDateTimePicker::Resize() { TWinControl::Resize(); }
void TDateTimePicker::FontChanged() { TWinControl::FontChanged(); }
void TDateTimePicker::ColorChanged() { TWinControl::ColorChanged(); }

// ---- TComboBox ----
TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {}
TComboBox::~TComboBox() = default;
Integer TComboBox::ItemIndex() const { return -1; }
void TComboBox::SetItemIndex(Integer) {}
String TComboBox::Text() const { return String(); }
void TComboBox::SetText(const String&) {}
void TComboBox::SetStyle(TComboBoxStyle Value) { FStyle = Value; }
void TComboBox::SetDropDownCount(Integer Value) { FDropDownCount = Value; }
void TComboBox::SetBevelKind(TBevelKind Value) { FBevelKind = Value; }
bool TComboBox::DroppedDown() const { return false; }
void TComboBox::SetDroppedDown(bool) {}
void TComboBox::AddItem(const String& Item) { FItems->Add(Item); }
void TComboBox::Clear() { FItems->Clear(); }
void TComboBox::SetFocus() { TWinControl::SetFocus(); }
bool TComboBox::Focused() const { return TWinControl::Focused(); }
void TComboBox::Resize() { TWinControl::Resize(); }
void TComboBox::FontChanged() { TWinControl::FontChanged(); }
void TComboBox::ColorChanged() { TWinControl::ColorChanged(); }

// ---- TListBox ----
TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {}
TListBox::~TListBox() = default;
void TListBox::AddItem(const String& Item) { FItems->Add(Item); }
void TListBox::Clear() { FItems->Clear(); }
void TListBox::SetStyle(TListBoxStyle Value) { FStyle = Value; }
void TListBox::SetItemHeight(Integer Value) { FItemHeight = Value; }
void TListBox::SetItemIndex(Integer Value) { FItemIndex = Value; }
void TListBox::SetMultiSelect(bool Value) { FMultiSelect = Value; }
bool TListBox::Selected(Integer) const { return false; }
void TListBox::SetSelected(Integer, bool) {}
Integer TListBox::SelCount() const { return 0; }
Integer TListBox::TopIndex() const { return 0; }
void TListBox::SetTopIndex(Integer) {}
TRect TListBox::ItemRect(Integer) { return TRect{}; }
Integer TListBox::ItemAtPos(const TPoint&, bool) { return -1; }
Integer TListBox::ContentHeight() { return 0; }
void TListBox::SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
void TListBox::SetBevelKind(TBevelKind Value) { FBevelKind = Value; }
void TListBox::RecreateWnd() {}
void TListBox::MeasureItem(Integer Index, Integer& Height, const TListItemCanvas& Canvas) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height, Canvas);
}
void TListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State, const TListItemCanvas& Canvas) {
  if (OnDrawItem) OnDrawItem(this, Index, Rect, State, Canvas);
}
void TListBox::Paint() { TWinControl::Paint(); }
void TListBox::Resize() { TWinControl::Resize(); }
void TListBox::FontChanged() { TWinControl::FontChanged(); }
void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
}
void TListBox::KeyDown(Word& Key, TShiftState Shift) { TWinControl::KeyDown(Key, Shift); }
bool TListBox::DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) {
  return TWinControl::DoMouseWheel(Shift, WheelDelta, MousePos);
}
void TListBox::DoEnter() { TWinControl::DoEnter(); }
void TListBox::DoExit() { TWinControl::DoExit(); }

// ---- TMemo ----
TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner) {}
TMemo::~TMemo() = default;
String TMemo::Text() const { return FLastText; }
void TMemo::SetText(const String& Value) { FLastText = Value; }
Integer TMemo::LineCount() const { return 0; }
String TMemo::Lines(Integer) const { return String(); }
void TMemo::SetMaxLength(Integer Value) { FMaxLength = Value; }
void TMemo::SetReadOnly(bool Value) { FReadOnly = Value; }
void TMemo::SetWordWrap(bool Value) { FWordWrap = Value; }
void TMemo::SetScrollBars(TScrollStyle Value) { FScrollBars = Value; }
void TMemo::SetAlignment(TAlignment Value) { FAlignment = Value; }
void TMemo::SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
void TMemo::SetWantTabs(bool Value) { FWantTabs = Value; }
void TMemo::SelectAll() {}
void TMemo::SetFocus() { TWinControl::SetFocus(); }
bool TMemo::Focused() const { return TWinControl::Focused(); }
void TMemo::Resize() { TWinControl::Resize(); }
void TMemo::FontChanged() { TWinControl::FontChanged(); }
void TMemo::ColorChanged() { TWinControl::ColorChanged(); }

}  // namespace ht
