/*
 * Builds a date and time picker from a GTK entry, a menu button and a calendar in a popover, with
 * FDateTime as the one value behind them. Typed text goes through CommitText and a picked day
 * through CalendarDay; both end in UserSetDateTime, which applies the limits, redraws and raises
 * OnChange. The program's setters go through SetDateTime, which does the same without the event.
 * ShowValue writes the value back to both widgets, with FShowing raised so that the calendar's own
 * signals are not taken for a choice by the user.
 */
#include "platform/ui/controls/date_time_picker.h"

#include <gtk/gtk.h>

#include <cmath>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_control_internal.h"

namespace ht {

using namespace form_parts;

HT_DEFINE_CLASS(TDateTimePicker)

void TFormControlSignals::PickerActivate(GtkEntry*, gpointer p) {
  auto* c = static_cast<TDateTimePicker*>(p);
  ui_internal::GuardCallback([c] { c->CommitText(); });
}

gboolean TFormControlSignals::PickerFocusOut(GtkWidget*, GdkEventFocus*, gpointer p) {
  auto* c = static_cast<TDateTimePicker*>(p);
  ui_internal::GuardCallback([c] { c->CommitText(); });
  // FALSE lets the entry's own focus handling run as well. After Enter the text already matches
  // the value, so this second commit changes nothing.
  return FALSE;
}

void TFormControlSignals::CalendarDay(GtkCalendar* cal, gpointer p) {
  auto* c = static_cast<TDateTimePicker*>(p);
  if (c->FShowing) return;
  guint y = 0, m = 0, d = 0;
  gtk_calendar_get_date(cal, &y, &m, &d);
  TDateTime day = 0;
  // GTK counts months from 0, so May arrives as 4 and is encoded as 5. A date that cannot be
  // encoded is ignored.
  if (!TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m + 1), static_cast<Word>(d), day)) return;
  // The day changes; the time of day stays.
  ui_internal::GuardCallback([c, day] { c->UserSetDateTime(day < 0 ? day - c->Time() : day + c->Time()); });
}

void TFormControlSignals::CalendarDoubleClick(GtkCalendar*, gpointer p) {
  auto* c = static_cast<TDateTimePicker*>(p);
  // The day itself comes in through CalendarDay; the double click only closes the popover.
  if (c->FPopover) gtk_popover_popdown(GTK_POPOVER(c->FPopover));
}

void TFormControlSignals::PopoverShown(GtkWidget*, gpointer p) {
  auto* c = static_cast<TDateTimePicker*>(p);
  ui_internal::GuardCallback([c] {
    // The widgets are brought in line with the value first, so an OnDropDown handler finds them in
    // step.
    c->ShowValue();
    if (c->OnDropDown) c->OnDropDown(c);
  });
}

void TFormControlSignals::PopoverClosed(GtkPopover*, gpointer p) {
  auto* c = static_cast<TDateTimePicker*>(p);
  ui_internal::GuardCallback([c] {
    if (c->OnCloseUp) c->OnCloseUp(c);
  });
}

namespace {
// Truncation goes towards zero and the time is the absolute fraction: -1.25 is day -1 at 0.25, six
// in the morning.
TDateTime DayOf(TDateTime v) { return std::trunc(v); }
TDateTime TimeOfDay(TDateTime v) { return std::abs(v - std::trunc(v)); }
// On negative days the time is subtracted: day -1 with time 0.25 gives -1.25, where a plain sum
// would give -0.75, which is day 0.
TDateTime Compose(TDateTime day, TDateTime time) { return day < 0 ? day - time : day + time; }
}  // namespace

// The settings are copied, so later changes to the global ones do not reach this picker. The ht::
// prefix is needed because the member FormatSettings hides the function.
TDateTimePicker::TDateTimePicker(TComponent* AOwner)
    : TWinControl(AOwner), FFormatSettings(ht::FormatSettings()) {
  FDateTime = Now();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), GTK_STYLE_CLASS_LINKED);
  GtkWidget* entry = gtk_entry_new();
  // A width of 0 characters drops the entry's default minimum, so the control can be made narrow.
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
  gtk_box_pack_start(GTK_BOX(box), entry, TRUE, TRUE, 0);
  GtkWidget* button = gtk_menu_button_new();
  gtk_widget_set_can_focus(button, FALSE);
  gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  GtkWidget* calendar = gtk_calendar_new();
  GtkWidget* popover = gtk_popover_new(button);
  gtk_container_add(GTK_CONTAINER(popover), calendar);
  // Showing a popover does not show its child, so the calendar is made visible here.
  gtk_widget_show(calendar);
  gtk_menu_button_set_popover(GTK_MENU_BUTTON(button), popover);
  FEntry = entry;
  FButton = button;
  FCalendar = calendar;
  FPopover = popover;
  FCss = NewProvider();
  AddProvider(box, GTK_CSS_PROVIDER(FCss));
  AddProvider(calendar, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, box);
  g_signal_connect(entry, "activate", G_CALLBACK(TFormControlSignals::PickerActivate), this);
  g_signal_connect(entry, "focus-out-event", G_CALLBACK(TFormControlSignals::PickerFocusOut), this);
  g_signal_connect(calendar, "day-selected", G_CALLBACK(TFormControlSignals::CalendarDay), this);
  g_signal_connect(calendar, "day-selected-double-click", G_CALLBACK(TFormControlSignals::CalendarDoubleClick),
                   this);
  g_signal_connect(popover, "show", G_CALLBACK(TFormControlSignals::PopoverShown), this);
  g_signal_connect(popover, "closed", G_CALLBACK(TFormControlSignals::PopoverClosed), this);
  TFormControlSignals::WatchMotion(this, entry);
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  FFocus->Watch(entry);
  FFocus->Watch(calendar);
  SetColor(clWindow);
  ApplyStyle();
  Layout();
  ShowValue();
  // Measured after style and text are in place, because the padding counts. With a natural height
  // of 27 and a line of 17, FChrome is 10, and FontChanged later adds that 10 to the new line
  // height.
  FChrome = std::max(0, NaturalHeight(box) - FontLineHeight(Font()));
  SetBounds(0, 0, 186, FontLineHeight(Font()) + FChrome);
}

TDateTimePicker::~TDateTimePicker() {
  // The follower goes first: its callbacks use this object and must not run during teardown. The
  // signals are cut next, so destroying the popover cannot call back into the picker.
  FFocus.reset();
  g_signal_handlers_disconnect_by_data(W(FEntry), this);
  g_signal_handlers_disconnect_by_data(W(FCalendar), this);
  g_signal_handlers_disconnect_by_data(W(FPopover), this);
  // The popover hangs on the button, not inside it: it goes on its own.
  gtk_widget_destroy(W(FPopover));
  FreeProvider(FCss);
}

void TDateTimePicker::Layout() {
  // A time has no calendar.
  gtk_widget_set_visible(W(FButton), FKind != dtkTime);
  if (FKind == dtkTime && FPopover) gtk_popover_popdown(GTK_POPOVER(FPopover));
}

void TDateTimePicker::SetKind(TDateTimeKind Value) {
  // Only the display changes. FDateTime keeps both day and time, so switching kinds back and forth
  // loses nothing.
  FKind = Value;
  Layout();
  ShowValue();
}

TDateTime TDateTimePicker::Limit(TDateTime Value) const {
  // NaN and infinities keep the current value.
  if (!std::isfinite(Value)) return FDateTime;
  // Inside the calendar the rest of the program can write.
  Value = std::clamp(Value, -693593.0, 2958465.99999);
  // Limits compare whole days and keep the time: with a maximum of 45000, 45000.75 stays and
  // 45001.75 becomes 45000.75. The maximum is applied last, so it wins if the two limits cross.
  if (FMinDate != 0 && DayOf(Value) < DayOf(FMinDate)) Value = Compose(DayOf(FMinDate), TimeOfDay(Value));
  if (FMaxDate != 0 && DayOf(Value) > DayOf(FMaxDate)) Value = Compose(DayOf(FMaxDate), TimeOfDay(Value));
  return Value;
}

void TDateTimePicker::SetDateTime(TDateTime Value) {
  FDateTime = Limit(Value);
  ShowValue();
}

TDateTime TDateTimePicker::Date() const { return DayOf(FDateTime); }

// The fraction of Value is dropped: at 45000.5, setting 45010.9 gives 45010.5.
void TDateTimePicker::SetDate(TDateTime Value) { SetDateTime(Compose(DayOf(Value), TimeOfDay(FDateTime))); }

TDateTime TDateTimePicker::Time() const { return TimeOfDay(FDateTime); }

void TDateTimePicker::SetTime(TDateTime Value) { SetDateTime(Compose(DayOf(FDateTime), TimeOfDay(Value))); }

void TDateTimePicker::SetMinDate(TDateTime Value) {
  // A value that is not finite removes the limit. Setting the current value again then moves it
  // inside the new limits, without OnChange.
  FMinDate = std::isfinite(Value) ? Value : 0;
  SetDateTime(FDateTime);
}

void TDateTimePicker::SetMaxDate(TDateTime Value) {
  FMaxDate = std::isfinite(Value) ? Value : 0;
  SetDateTime(FDateTime);
}

void TDateTimePicker::SetDateFormat(TDTDateFormat Value) {
  FDateFormat = Value;
  ShowValue();
}

void TDateTimePicker::SetFormat(const String& Value) {
  FFormat = Value;
  ShowValue();
}

void TDateTimePicker::SetFormatSettings(const TFormatSettings& Value) {
  FFormatSettings = Value;
  ShowValue();
}

String TDateTimePicker::FormatValue(TDateTime Value) const {
  if (!FFormat.empty()) return FormatDateTime(FFormat, Value, FFormatSettings);
  const String& date = FDateFormat == dfLong ? FFormatSettings.LongDateFormat : FFormatSettings.ShortDateFormat;
  switch (FKind) {
    case dtkTime: return FormatDateTime(FFormatSettings.LongTimeFormat, Value, FFormatSettings);
    case dtkDateTime:
      return FormatDateTime(date, Value, FFormatSettings) + u" " +
             FormatDateTime(FFormatSettings.LongTimeFormat, Value, FFormatSettings);
    default: return FormatDateTime(date, Value, FFormatSettings);
  }
}

String TDateTimePicker::Text() const { return TextOf(gtk_entry_get_text(GTK_ENTRY(FEntry))); }

void TDateTimePicker::ShowValue() {
  FShowing = true;
  // The flag drops on every way out, also when formatting throws; if it stayed up, CalendarDay
  // would ignore the user from then on.
  struct TBack {
    bool& F;
    ~TBack() { F = false; }
  } back{FShowing};
  gtk_entry_set_text(GTK_ENTRY(FEntry), Utf16ToUtf8(FormatValue(FDateTime)).c_str());
  Word y = 0, m = 0, d = 0;
  DecodeDate(FDateTime, y, m, d);
  if (m >= 1) {
    // The month is set before the day, because a day is selected within the month on display. The
    // signals of the step between are dropped through FShowing.
    gtk_calendar_select_month(GTK_CALENDAR(FCalendar), static_cast<guint>(m - 1), y);
    gtk_calendar_select_day(GTK_CALENDAR(FCalendar), d);
  }
}

void TDateTimePicker::UserSetDateTime(TDateTime Value) {
  const TDateTime v = Limit(Value);
  // Compared after limiting, so a choice that is moved back to the current value raises nothing,
  // though the display is still refreshed. Value and widgets are up to date before OnChange runs.
  const bool changed = v != FDateTime;
  FDateTime = v;
  ShowValue();
  if (changed && OnChange) OnChange(this);
}

bool TDateTimePicker::EnterText(const String& Text) {
  FShowing = true;
  gtk_entry_set_text(GTK_ENTRY(FEntry), Utf16ToUtf8(Text).c_str());
  FShowing = false;
  return CommitText();
}

bool TDateTimePicker::CommitText() {
  const String text = Text();
  // Text that still matches is not read back, since it may show less than the value holds: a short
  // date has no time, and reading a time could drop its milliseconds and raise a false change.
  if (text == FormatValue(FDateTime)) return true;
  TDateTime v = 0;
  bool ok = false;
  if (!FFormat.empty()) {
    ok = TryStrToDateTime(text, v, FFormatSettings);
    // A time typed alone reads as day 0, so the current day is put back: at 45000.5, an entered
    // 0.25 becomes 45000.25.
    if (ok && FKind == dtkTime && DayOf(v) == 0) v = Compose(DayOf(FDateTime), TimeOfDay(v));
  } else if (FKind == dtkDate) {
    ok = TryStrToDate(text, v, FFormatSettings);
    // The date format carries no time, so the current time of day is kept.
    if (ok) v = Compose(v, TimeOfDay(FDateTime));
  } else if (FKind == dtkTime) {
    ok = TryStrToTime(text, v, FFormatSettings);
    if (ok) v = Compose(DayOf(FDateTime), v);
  } else {
    ok = TryStrToDateTime(text, v, FFormatSettings);
  }
  if (!ok) {
    ShowValue();  // the last value comes back
    return false;
  }
  UserSetDateTime(v);
  return true;
}

bool TDateTimePicker::DroppedDown() const { return FKind != dtkTime && gtk_widget_get_visible(W(FPopover)); }

void TDateTimePicker::SetDroppedDown(bool Value) {
  if (Value == DroppedDown()) return;
  if (!Value) {
    gtk_popover_popdown(GTK_POPOVER(FPopover));
    return;
  }
  // Opening is silently ignored for a time picker or a control that is not showing.
  if (FKind == dtkTime || !Showing()) return;
  gtk_popover_popup(GTK_POPOVER(FPopover));
}

void TDateTimePicker::ApplyStyle() {
  const std::string font = CssFont(Font());
  // The theme's minimum height and padding are overridden so that the control can be as low as one
  // line plus FChrome.
  std::string css = "entry { " + font + CssBackground(Color()) +
                    "min-height: 0; padding-top: 1px; padding-bottom: 1px; }\n";
  css += "button { min-height: 0; padding-top: 0; padding-bottom: 0; }\n";
  css += "calendar { " + font + " }\n";
  css += "entry:disabled { color: " + CssColor(clGrayText) + "; }\n";
  LoadCss(FCss, css);
}

void TDateTimePicker::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  gtk_widget_grab_focus(W(FEntry));
}

bool TDateTimePicker::Focused() const { return FFocus && FFocus->AnyPartFocused(); }

void TDateTimePicker::Resize() {
  if (FEntry) {
    // The box is not kept in a field; it is reached as the parent of the entry.
    GtkWidget* box = gtk_widget_get_parent(W(FEntry));
    SizePart(*this, box);
  }
  TWinControl::Resize();
}

void TDateTimePicker::FontChanged() {
  ApplyStyle();
  SetHeight(FontLineHeight(Font()) + FChrome);
  TWinControl::FontChanged();
}

void TDateTimePicker::ColorChanged() {
  // FCss is null until the constructor has made the provider; a colour change before that has
  // nothing to style.
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

}  // namespace ht
