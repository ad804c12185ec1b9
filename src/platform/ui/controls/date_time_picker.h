// The date and time picker of form elements (see form_control_parts.h for what every form control
// shares).
#pragma once

#include <memory>

#include "platform/rtl/date_time.h"
#include "platform/rtl/format_settings.h"
#include "platform/ui/controls/form_control_parts.h"

namespace ht {

HT_ENUM(TDateTimeKind, dtkDate, dtkTime, dtkDateTime)
HT_ENUM(TDTDateFormat, dfShort, dfLong)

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

}  // namespace ht
