/*
 * Wraps a one-line GTK entry as an edit control; the entry holds the text, and FLastText holds
 * what was last reported. Typing, SetText and SetMaxLength all end in TextChanged, which raises
 * OnChange only when the text differs from that copy. GTK counts positions in code points while
 * callers count UTF-16 units, so the selection methods convert in both directions. Font and border
 * changes rebuild the style and, with FAutoSize set, the height.
 */
#include "platform/ui/controls/edit.h"

#include <gtk/gtk.h>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_control_internal.h"

namespace ht {

using namespace form_parts;

HT_DEFINE_CLASS(TEdit)

void TFormControlSignals::EditChanged(GtkEditable*, gpointer p) {
  auto* c = static_cast<TEdit*>(p);
  if (c->FSettingText) return;
  ui_internal::GuardCallback([c] { c->TextChanged(); });
}

namespace {
// A line of text, the padding the edit's style gives it (1 pixel above and below) and the frame. Counted here
// rather than asked of the entry, whose style catches up with a new font only before the next frame.
Integer EditHeight(const TFont& Font, TFormBorderStyle Border) {
  // A line of 17 pixels gives 21 with the frame and 19 with bsNone.
  return FontLineHeight(Font) + 2 + (Border == bsNone ? 0 : 2);
}

}  // namespace

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  GtkWidget* entry = gtk_entry_new();
  FEntry = entry;
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
  FCss = NewProvider();
  AddProvider(entry, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, entry);
  g_signal_connect(entry, "changed", G_CALLBACK(TFormControlSignals::EditChanged), this);
  TFormControlSignals::WatchMotion(this, entry);
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  FFocus->Watch(entry);
  SetColor(clWindow);
  ApplyStyle();
  SetBounds(0, 0, 121, EditHeight(Font(), FBorderStyle));
}

TEdit::~TEdit() {
  // The focus callbacks capture this object, so they are removed before the rest is taken down.
  FFocus.reset();
  g_signal_handlers_disconnect_by_data(W(FEntry), this);
  FreeProvider(FCss);
}

String TEdit::Text() const { return TextOf(gtk_entry_get_text(GTK_ENTRY(FEntry))); }

void TEdit::SetText(const String& Value) {
  {
    // Setting the text may clear it first: the change is reported once, for the new text.
    FSettingText = true;
    // Clears the flag even if the conversion throws. The block closes before TextChanged, so edits
    // made by an OnChange handler are not muted.
    struct TBack {
      bool& F;
      ~TBack() { F = false; }
    } back{FSettingText};
    gtk_entry_set_text(GTK_ENTRY(FEntry), Utf16ToUtf8(Value).c_str());
  }
  TextChanged();
}

void TEdit::TextChanged() {
  String text = Text();
  if (text == FLastText) return;
  // Stored before the event, so a handler that sets the same text again ends at the comparison
  // above instead of recursing.
  FLastText = std::move(text);
  if (OnChange) OnChange(this);
}

void TEdit::SetMaxLength(Integer Value) {
  // Negative limits become 0, which GTK takes as no limit.
  FMaxLength = std::max(Value, 0);
  // GTK holds at most 65535 characters in a limit; above that the limit is gone, as good as none.
  gtk_entry_set_max_length(GTK_ENTRY(FEntry), FMaxLength > 65535 ? 0 : FMaxLength);
  // A lower limit can cut the text. The entry may already have signalled that, and the comparison
  // in TextChanged keeps it to one report.
  TextChanged();
}

void TEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  gtk_editable_set_editable(GTK_EDITABLE(FEntry), !Value);
}

void TEdit::SetPasswordChar(Char Value) {
  FPasswordChar = Value;
  GtkEntry* entry = GTK_ENTRY(FEntry);
  if (Value == 0) {
    gtk_entry_set_visibility(entry, TRUE);
    gtk_entry_set_input_purpose(entry, GTK_INPUT_PURPOSE_FREE_FORM);
    return;
  }
  gtk_entry_set_visibility(entry, FALSE);
  // Half of a surrogate pair is no character on its own, so an asterisk stands in for it.
  gtk_entry_set_invisible_char(entry, IsSurrogate(Value) ? gunichar('*') : gunichar(Value));
  gtk_entry_set_input_purpose(entry, GTK_INPUT_PURPOSE_PASSWORD);
}

void TEdit::SetTextHint(const String& Value) {
  FTextHint = Value;
  // The converted string is a temporary that lives until the call returns, long enough for GTK to
  // copy it.
  gtk_entry_set_placeholder_text(GTK_ENTRY(FEntry), Value.empty() ? nullptr : Utf16ToUtf8(Value).c_str());
}

void TEdit::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  gtk_entry_set_alignment(GTK_ENTRY(FEntry), AlignmentX(Value));
}

void TEdit::SetBorderStyle(TFormBorderStyle Value) {
  // Every style but bsNone is folded into bsSingle before the comparison, so switching between
  // framed styles does no work.
  if (Value != bsNone) Value = bsSingle;
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  gtk_entry_set_has_frame(GTK_ENTRY(FEntry), Value != bsNone);
  ApplyStyle();
  // The frame counts for 2 pixels in EditHeight, so the height has to follow.
  ApplyAutoSize();
}

void TEdit::SetAutoSize(bool Value) {
  FAutoSize = Value;
  ApplyAutoSize();
}

void TEdit::ApplyAutoSize() {
  if (FAutoSize) SetHeight(EditHeight(Font(), FBorderStyle));
}

void TEdit::ApplyStyle() {
  std::string css = "entry { " + CssFont(Font()) + CssBackground(Color()) + CssBorder(FBorderStyle) +
                    "min-height: 0; padding-top: 1px; padding-bottom: 1px; padding-left: 2px; padding-right: 2px; "
                    "}\n";
  css += "entry:disabled { color: " + CssColor(clGrayText) + "; }\n";
  LoadCss(FCss, css);
}

Integer TEdit::SelStart() const {
  gint start = 0, end = 0;
  gtk_editable_get_selection_bounds(GTK_EDITABLE(FEntry), &start, &end);
  // Without a selection the cursor position is the start.
  if (start == end) start = gtk_editable_get_position(GTK_EDITABLE(FEntry));
  // With an emoji first and the cursor behind it, GTK reports 1 and the result is 2.
  return CodePointsToUtf16(Text(), std::min(start, end));
}

Integer TEdit::SelLength() const {
  gint start = 0, end = 0;
  if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(FEntry), &start, &end)) return 0;
  const String text = Text();
  // Both ends are converted and then subtracted, because the width of a stretch depends on the
  // characters in it: an emoji and a letter selected together give 3, not 2.
  return CodePointsToUtf16(text, std::max(start, end)) - CodePointsToUtf16(text, std::min(start, end));
}

void TEdit::SetSelStart(Integer Value) {
  const gint pos = Utf16ToCodePoints(Text(), Value);
  // Equal ends move the cursor and drop any selection.
  gtk_editable_select_region(GTK_EDITABLE(FEntry), pos, pos);
}

void TEdit::SetSelLength(Integer Value) {
  const String text = Text();
  const Integer start = SelStart();
  const gint from = Utf16ToCodePoints(text, start);
  // The length is added in UTF-16 units before converting: start 0 and length 2 over an emoji end
  // at code point 1. Negative lengths count as 0.
  const gint to = Utf16ToCodePoints(text, start + std::max(Value, 0));
  gtk_editable_select_region(GTK_EDITABLE(FEntry), from, to);
}

String TEdit::SelText() const {
  const String text = Text();
  const Integer start = SelStart();
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(SelLength()));
}

// GTK reads -1 as the end of the text.
void TEdit::SelectAll() { gtk_editable_select_region(GTK_EDITABLE(FEntry), 0, -1); }

void TEdit::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  gtk_widget_grab_focus(W(FEntry));
}

// True when the entry is the focus widget of its window, even while that window is not the active
// one.
bool TEdit::Focused() const { return gtk_widget_is_focus(W(FEntry)); }

void TEdit::Resize() {
  SizePart(*this, FEntry);
  TWinControl::Resize();
}

void TEdit::FontChanged() {
  ApplyStyle();
  ApplyAutoSize();
  TWinControl::FontChanged();
}

void TEdit::ColorChanged() {
  // Without a provider there is no style to rebuild yet; the constructor applies it once the
  // provider exists.
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

}  // namespace ht
