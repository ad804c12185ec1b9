/*
 * Wraps a GTK spin button as a number field that does its own reading and formatting of numbers.
 * NumberInput turns the entry's text into the button's value and NumberOutput writes the value
 * back as text; both rest on the same ReadNumber, Clamp and FormatValue as the setters. Changes to
 * mode, limits, decimals and steps pass through ApplyRange, which fits the shown number to them.
 * FSettingText marks changes made by the code, so that TextChanged reports the finished text and
 * not the steps on the way.
 */
#include "platform/ui/controls/number_box.h"

#include <gtk/gtk.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_control_internal.h"

namespace ht {

using namespace form_parts;

HT_DEFINE_CLASS(TNumberBox)

void TFormControlSignals::NumberChanged(GtkEditable*, gpointer p) {
  auto* c = static_cast<TNumberBox*>(p);
  if (c->FSettingText) return;
  ui_internal::GuardCallback([c] { c->TextChanged(); });
}

namespace {

constexpr Double kExactRange = 9007199254740992.0;  // 2^53: every whole number up to it is a double

// The text as a number: "." or, without one, "," for the decimal point; blanks around ignored.
bool ReadNumber(const String& Text, Double& Value) {
  const String t = Trim(Text);
  // Blank text is not a number, and longer input is refused before it is parsed.
  if (t.empty() || t.size() > 64) return false;
  std::string ascii;
  const bool hasPoint = t.find(u'.') != String::npos;
  for (Char c : t) {
    // "1,5" reads as 1.5. In "1,234.5" the comma stays a comma and is refused below, so thousands
    // separators are not accepted.
    if (c == u',' && !hasPoint) c = u'.';
    // Keeps out words such as "inf" and "nan", which from_chars would take, and makes the
    // narrowing to char lossless.
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
    ascii += static_cast<char>(c);
  }
  const char* first = ascii.data();
  // from_chars does not accept a leading plus sign.
  if (*first == '+') ++first;
  Double v = 0;
  const auto [end, ec] = std::from_chars(first, ascii.data() + ascii.size(), v);
  // The whole text must be used up: "1,2,3" becomes "1.2.3", parsing stops at the second point and
  // it is refused. On failure Value is left as it was.
  if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

}  // namespace

gint TFormControlSignals::NumberInput(GtkSpinButton* spin, gdouble* value, gpointer p) {
  auto* c = static_cast<TNumberBox*>(p);
  Double v = 0;
  // Tells the spin button that the text is no number; under GTK_UPDATE_IF_VALID it then keeps its
  // former value.
  if (!ReadNumber(TextOf(gtk_entry_get_text(GTK_ENTRY(spin))), v)) return GTK_INPUT_ERROR;
  *value = c->Clamp(v);
  // TRUE says that the value has been supplied, so GTK does not parse the text itself.
  return TRUE;
}

gboolean TFormControlSignals::NumberOutput(GtkSpinButton* spin, gpointer p) {
  auto* c = static_cast<TNumberBox*>(p);
  const String text = c->FormatValue(gtk_spin_button_get_value(spin));
  const std::string utf8 = Utf16ToUtf8(text);
  if (std::strcmp(gtk_entry_get_text(GTK_ENTRY(spin)), utf8.c_str()) != 0) {
    // This handler can run inside SetValue or ApplyRange, which have raised the flag already.
    // Restoring the old state keeps it raised for them, and the report is then left to the outer
    // call.
    const bool was = c->FSettingText;
    c->FSettingText = true;
    gtk_entry_set_text(GTK_ENTRY(spin), utf8.c_str());
    c->FSettingText = was;
    if (!was) ui_internal::GuardCallback([c] { c->TextChanged(); });
  }
  // TRUE says that the text is in place, so GTK does not overwrite it with its own formatting.
  return TRUE;
}

TNumberBox::TNumberBox(TComponent* AOwner) : TWinControl(AOwner) {
  GtkAdjustment* adjustment = gtk_adjustment_new(0, -kExactRange, kExactRange, FSmallStep, FLargeStep, 0);
  GtkWidget* spin = gtk_spin_button_new(adjustment, 1, 0);
  FSpin = spin;
  // Lets the box be made narrower than GTK's default width for the number range would allow.
  gtk_entry_set_width_chars(GTK_ENTRY(spin), 1);
  gtk_spin_button_set_update_policy(GTK_SPIN_BUTTON(spin), GTK_UPDATE_IF_VALID);
  FCss = NewProvider();
  AddProvider(spin, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, spin);
  g_signal_connect(spin, "input", G_CALLBACK(TFormControlSignals::NumberInput), this);
  g_signal_connect(spin, "output", G_CALLBACK(TFormControlSignals::NumberOutput), this);
  g_signal_connect(spin, "changed", G_CALLBACK(TFormControlSignals::NumberChanged), this);
  TFormControlSignals::WatchMotion(this, spin);
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  FFocus->Watch(spin);
  SetColor(clWindow);
  ApplyStyle();
  // The entry and FLastText both start as "0", so the starting text is not reported as a change.
  FSettingText = true;
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), 0);
  gtk_entry_set_text(GTK_ENTRY(spin), "0");
  FSettingText = false;
  FLastText = u"0";
  // What the box needs beyond a line of text (padding, frame, the buttons' least height), as measured with the
  // first font; a new font keeps it (the part's style catches up with a new font only before the next frame).
  FChrome = std::max(0, NaturalHeight(spin) - FontLineHeight(Font()));
  SetBounds(0, 0, 121, FontLineHeight(Font()) + FChrome);
}

TNumberBox::~TNumberBox() {
  // FFocus and the signal handlers refer to this object, so they go before it does.
  FFocus.reset();
  g_signal_handlers_disconnect_by_data(W(FSpin), this);
  FreeProvider(FCss);
}

Double TNumberBox::LowestValue() const noexcept {
  // A minimum of 0 counts as a limit only with a maximum above it: 0 and 10 give 0 to 10, while 0
  // and 0 leave the range open to -2^53.
  return (FMinValue != 0 || FMaxValue > FMinValue) ? FMinValue : -kExactRange;
}

Double TNumberBox::HighestValue() const noexcept {
  // The maximum counts only when it is above the minimum: with 5 and 0 the range runs from 5 to
  // 2^53.
  if (FMaxValue > FMinValue) return FMaxValue;
  // The upper end is never below the lower one, as std::clamp requires.
  return std::max(kExactRange, LowestValue());
}

Double TNumberBox::Clamp(Double Value) const {
  // Infinities become 0 as well, not the nearest limit; 0 is then brought into the range, so a
  // minimum of 5 gives 5.
  if (!std::isfinite(Value)) Value = 0;
  return std::clamp(Value, LowestValue(), HighestValue());
}

String TNumberBox::FormatValue(Double Value) const {
  Value = Clamp(Value);
  // Ample room: after Clamp a number has at most 16 digits before the point, and FDecimal allows
  // at most 15 after it.
  char buf[128];
  std::to_chars_result r{};
  if (FMode == nbmInteger) {
    // In the default rounding mode halves go to the even neighbour: 2.5 gives "2" and 3.5 gives
    // "4".
    r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(std::nearbyint(Value)));
  } else {
    r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, FDecimal);
  }
  std::string s(buf, r.ptr);
  // With three decimals 1.5 is first "1.500" and then "1.5", and 2 goes from "2.000" to "2". The
  // test for a point protects whole numbers: without it "100" would shrink to "1".
  if (FMode == nbmFloat && s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A negative number rounded to zero is written without its sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return Utf8ToUtf16(s);
}

String TNumberBox::Text() const { return TextOf(gtk_entry_get_text(GTK_ENTRY(FSpin))); }

void TNumberBox::SetText(const String& Value) {
  Double v = 0;
  if (ReadNumber(Value, v)) {
    SetValue(v);
    return;
  }
  FSettingText = true;
  // The value is set first because the spin button answers by writing a number into the entry,
  // which is then emptied. Value() falls back on this number while the text is unreadable.
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(FSpin), Clamp(0));
  gtk_entry_set_text(GTK_ENTRY(FSpin), "");
  FSettingText = false;
  TextChanged();
}

Double TNumberBox::Value() const {
  Double v = 0;
  // The text comes first, so digits just typed count before the spin button has taken them over.
  if (ReadNumber(Text(), v)) {
    if (FMode == nbmInteger) v = std::nearbyint(v);
    return Clamp(v);
  }
  return Clamp(gtk_spin_button_get_value(GTK_SPIN_BUTTON(FSpin)));
}

void TNumberBox::SetValue(Double Value) {
  const Double v = Clamp(Value);
  const String text = FormatValue(v);
  FSettingText = true;
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(FSpin), v);
  // Value() reads this rounded text back: with two decimals, setting 1.237 shows "1.24", and
  // Value() then returns 1.24.
  gtk_entry_set_text(GTK_ENTRY(FSpin), Utf16ToUtf8(text).c_str());
  FSettingText = false;
  TextChanged();
}

Integer TNumberBox::ValueInt() const {
  const Double v = std::nearbyint(Value());
  // Converting a double outside the integer's range is undefined, so it is limited first:
  // 3000000000 gives 2147483647.
  return static_cast<Integer>(std::clamp(v, -2147483648.0, 2147483647.0));
}

void TNumberBox::TextChanged() {
  String text = Text();
  // Compares texts, not numbers: going from "1" to "1.0" calls OnChange. FLastText is updated
  // before the call, so a handler that sets the same text again does not start another round.
  if (text == FLastText) return;
  FLastText = std::move(text);
  if (OnChange) OnChange(this);
}

void TNumberBox::ApplyRange() {
  // The shown value follows the new limits and mode.
  const bool empty = Text().empty();
  FSettingText = true;
  gtk_spin_button_set_range(GTK_SPIN_BUTTON(FSpin), LowestValue(), HighestValue());
  gtk_spin_button_set_increments(GTK_SPIN_BUTTON(FSpin), FSmallStep, FLargeStep);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(FSpin), FMode == nbmInteger ? 0 : static_cast<guint>(FDecimal));
  FSettingText = false;
  // An empty box gets no number from SetValue. Otherwise the number is read under the new settings
  // and written back, with one report if the text changed: "12" becomes "10" when the range is now
  // 0 to 10.
  if (!empty) SetValue(Value());
}

void TNumberBox::SetMode(TNumberBoxMode Value) {
  FMode = Value;
  ApplyRange();
}

void TNumberBox::SetDecimal(Integer Value) {
  // The upper bound also keeps the text within FormatValue's buffer.
  FDecimal = std::clamp(Value, 0, 15);
  ApplyRange();
}

void TNumberBox::SetMinValue(Double Value) {
  // Takes effect at once: with a maximum of 0, setting 5 here turns a shown "0" into "5". A value
  // that is not finite counts as 0.
  FMinValue = std::isfinite(Value) ? std::clamp(Value, -kExactRange, kExactRange) : 0;
  ApplyRange();
}

void TNumberBox::SetMaxValue(Double Value) {
  FMaxValue = std::isfinite(Value) ? std::clamp(Value, -kExactRange, kExactRange) : 0;
  ApplyRange();
}

void TNumberBox::SetSmallStep(Double Value) {
  // A step that is zero, negative or not finite is ignored and the former one stays.
  if (std::isfinite(Value) && Value > 0) FSmallStep = Value;
  ApplyRange();
}

void TNumberBox::SetLargeStep(Double Value) {
  if (std::isfinite(Value) && Value > 0) FLargeStep = Value;
  ApplyRange();
}

void TNumberBox::SetReadOnly(bool Value) {
  FReadOnly = Value;
  gtk_editable_set_editable(GTK_EDITABLE(FSpin), !Value);
}

void TNumberBox::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  gtk_entry_set_alignment(GTK_ENTRY(FSpin), AlignmentX(Value));
}

void TNumberBox::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value == bsNone ? bsNone : bsSingle;
  ApplyStyle();
}

void TNumberBox::ApplyStyle() {
  const std::string font = CssFont(Font());
  // Takes away the theme's minimum heights, and the rules below its vertical padding, so that the
  // box can be as low as its font needs.
  std::string css = "spinbutton, spinbutton entry { " + font + CssBackground(Color()) + CssBorder(FBorderStyle) +
                    "min-height: 0; }\n";
  css += "spinbutton entry { padding-top: 1px; padding-bottom: 1px; }\n";
  css += "spinbutton button { min-height: 0; padding-top: 0; padding-bottom: 0; }\n";
  css += "spinbutton:disabled, spinbutton entry:disabled { color: " + CssColor(clGrayText) + "; }\n";
  LoadCss(FCss, css);
}

void TNumberBox::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  gtk_widget_grab_focus(W(FSpin));
}

bool TNumberBox::Focused() const { return gtk_widget_is_focus(W(FSpin)); }

void TNumberBox::Resize() {
  SizePart(*this, FSpin);
  TWinControl::Resize();
}

void TNumberBox::FontChanged() {
  ApplyStyle();
  // The height follows the font: if FChrome is 12, a line of 18 pixels gives 30 and a line of 24
  // gives 36.
  SetHeight(FontLineHeight(Font()) + FChrome);
  TWinControl::FontChanged();
}

void TNumberBox::ColorChanged() {
  // Before the style provider exists there is nothing to restyle.
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

}  // namespace ht
