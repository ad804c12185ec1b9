// The input element's native control: which kind is made and how, how its font, colour and border follow the
// style, how the value travels between the control and the "value" attribute, and the control's life next to the
// element's.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "elements/control_watch.h"
#include "elements/forms/input_element.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "platform/rtl/component.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls.h"
#include "platform/ui/controls/date_time_picker.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/number_box.h"

namespace ht {

namespace {

// An integer attribute, or Fallback when it is not one.
Integer IntAttribute(const TElement* E, StringView Name, Integer Fallback) {
  Integer v = 0;
  return TryStrToInt(E->GetAttribute(Name), v) ? v : Fallback;
}

}  // namespace

TInputElement::TInputElement() = default;

TInputElement::~TInputElement() { DropControl(false); }

void TInputElement::DropControl(Boolean Freed) {
  TWinControl* control = FControl;
  if (!control) return;
  FControl = nullptr;
  if (Freed) return;
  if (FWatch) control->RemoveFreeNotification(FWatch.get());
  delete control;
}

// Without a window host, with a host in design state or on a paged document (printing) an input has no control: it
// lays out 150 pixels wide and prints its value.
void TInputElement::CreateControl() {
  if (InputType != itText || FControl || !Document || Document->Paged) return;
  auto* host = dynamic_cast<TWinControl*>(Document->Control);
  if (!host || host->ComponentState().Contains(csDesigning)) return;
  const String type = GetAttribute(u"type");
  TWinControl* control = nullptr;
  TEdit* edit = nullptr;
  TNumberBox* number = nullptr;
  TDateTimePicker* picker = nullptr;
  if (type == u"date" || type == u"time") {
    picker = new TDateTimePicker(host);
    if (type == u"time") picker->SetKind(dtkTime);
    control = picker;
  } else if (type == u"number") {
    number = new TNumberBox(host);
    if (GetAttribute(u"valuetype") == u"float") number->SetMode(nbmFloat);
    if (HasAttribute(u"decimaldigits")) number->SetDecimal(IntAttribute(this, u"decimaldigits", 2));
    if (HasAttribute(u"maxvalue")) number->SetMaxValue(IntAttribute(this, u"maxvalue", 1000));
    if (HasAttribute(u"minvalue")) number->SetMinValue(IntAttribute(this, u"minvalue", 0));
    control = number;
  } else {
    edit = new TEdit(host);
    control = edit;
  }
  FControl = control;
  FControlType = type;
  if (!FWatch) FWatch = std::make_unique<TControlWatch<TInputElement>>(this);
  control->FreeNotification(FWatch.get());
  control->SetVisible(false);
  control->SetParent(host);
  UpdateControlStyle();
  const TRectF inner = InnerRect();
  control->SetBounds(RoundFinitePx(SurfaceLeft() + inner.Left), RoundFinitePx(SurfaceTop() + inner.Top),
                     RoundFinitePx(ContentWidth), control->Height());
  TElementStyle* s = Style();
  if (edit) {
    if (s) edit->Font().SetColor(ARGBToControlColor(s->TextColor()));
    if (GetAttribute(u"border") == u"0") edit->SetBorderStyle(bsNone);
    if (type == u"password") edit->SetPasswordChar(u'*');
    if (const String& hint = GetAttribute(u"placeholder"); !hint.empty()) edit->SetTextHint(hint);
    if (s && s->TextAlign() == thCenter)
      edit->SetAlignment(taCenter);
    else if (s && s->TextAlign() == thRight)
      edit->SetAlignment(taRightJustify);
    // A length that is not a whole number sets no limit: the control is finished all the same.
    Integer maxLength = 0;
    if (TryStrToInt(GetAttribute(u"maxlength"), maxLength) && maxLength > 0) edit->SetMaxLength(maxLength);
  }
  // The initial value is set before the change notifications are wired: making the control is no change.
  if (edit) {
    edit->SetText(GetAttribute(u"value"));
  } else if (number) {
    number->SetText(GetAttribute(u"value"));
  } else if (const String& value = GetAttribute(u"value"); !value.empty()) {
    TDateTime v = 0;
    if (type == u"time") {
      if (TryStrToTime(value, v)) picker->SetTime(v);
    } else if (TryStrToDate(value, v)) {
      picker->SetDate(v);
    }
  }
  if (HasAttribute(u"disabled")) {
    if (edit) edit->SetReadOnly(true);
    if (number) number->SetReadOnly(true);
  }
  const auto change = [this](TObject* Sender) { ControlChange(Sender); };
  const auto enter = [this](TObject* Sender) { ControlEnter(Sender); };
  const auto exit = [this](TObject* Sender) { ControlExit(Sender); };
  if (edit) {
    edit->OnChange = change;
    edit->OnMouseMove = [this](TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
      ControlMouseMove(Sender, Shift, X, Y);
    };
  } else if (number) {
    number->OnChange = change;
  } else {
    picker->OnChange = change;
  }
  control->OnEnter = enter;
  control->OnExit = exit;
  if (Document->AfterControlCreated) Document->AfterControlCreated(this, control);
}

void TInputElement::UpdateControlStyle() {
  TElementStyle* s = Style();
  if (!FControl || !s || !Document) return;
  TFont& font = FControl->Font();
  const Integer px = RoundFinitePx(s->IntFontSize);
  const Integer ppi = font.PixelsPerInch() > 0 ? font.PixelsPerInch() : 96;
  const Single scaled = static_cast<Single>(px) * 72 / static_cast<Single>(ppi);
  const Integer size = Document->Surface ? Document->Surface->Scale(scaled) : RoundFinitePx(scaled);
  if (font.Size() != size) font.SetSize(size);
  const String family = s->FontFamily();
  if (!family.empty() && font.Name() != family) font.SetName(family);
  auto* edit = dynamic_cast<TEdit*>(FControl);
  if (!edit) return;
  if (s->BackgroundPresent()) {
    const TColor color = ARGBToControlColor(s->BackgroundColor());
    if (edit->Color() != color) edit->SetColor(color);
  }
  if (s->BorderPresent()) {
    if (edit->BorderStyle() != bsNone) edit->SetBorderStyle(bsNone);
    const Integer height = std::abs(font.Height()) + 4;
    if (edit->Height() != height) edit->SetHeight(height);
  } else if (edit->BorderStyle() != bsSingle) {
    edit->SetBorderStyle(bsSingle);
  }
}

String TInputElement::ControlKind() const {
  if (dynamic_cast<TEdit*>(FControl)) return u"edit";
  if (dynamic_cast<TNumberBox*>(FControl)) return u"number";
  if (dynamic_cast<TDateTimePicker*>(FControl)) return u"datetime";
  return u"-";
}

void TInputElement::TypeText(const String& Text) {
  // The edit and the number box report a text set by code as they report typing.
  if (auto* edit = dynamic_cast<TEdit*>(FControl))
    edit->SetText(Text);
  else if (auto* number = dynamic_cast<TNumberBox*>(FControl))
    number->SetText(Text);
}

String TInputElement::GetValue() {
  if (auto* edit = dynamic_cast<TEdit*>(FControl)) return edit->Text();
  if (auto* number = dynamic_cast<TNumberBox*>(FControl)) return number->Text();
  if (auto* picker = dynamic_cast<TDateTimePicker*>(FControl))
    return GetAttribute(u"type") == u"date" ? DateToStr(picker->Date()) : TimeToStr(picker->Time());
  if (InputType == itCheck || InputType == itRadio) return GetChecked() ? u"true" : u"false";
  return GetAttribute(u"value");
}

void TInputElement::SetValue(const String& Value) {
  if (auto* edit = dynamic_cast<TEdit*>(FControl)) {
    edit->SetText(Value);
  } else if (auto* number = dynamic_cast<TNumberBox*>(FControl)) {
    number->SetText(Value);
  } else if (auto* picker = dynamic_cast<TDateTimePicker*>(FControl)) {
    // Text that is no date or time raises the conversion error; the picker and the attribute stay as they were.
    if (GetAttribute(u"type") == u"time")
      picker->SetTime(StrToTime(Value));
    else
      picker->SetDate(StrToDate(Value));
  }
  SetAttr(u"value", Value);
}

}  // namespace ht
