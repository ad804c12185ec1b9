/*
 * Wraps a GTK text view inside a scrolled window as a form control, keeping the text as UTF-8 in
 * the GTK buffer and handing it out as UTF-16. Typed text first meets MemoInsert, which cuts it to
 * the length limit; the buffer's "changed" signal then leads to TextChanged, which calls OnChange
 * when the text differs from the last one reported. SetText raises two flags to pass by both
 * handlers and reports the result itself. Font, colour and border reach the widgets through one
 * style sheet that ApplyStyle rebuilds.
 */
#include "platform/ui/controls/memo.h"

#include <gtk/gtk.h>

#include <cstring>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_control_internal.h"

namespace ht {

using namespace form_parts;

HT_DEFINE_CLASS(TMemo)

void TFormControlSignals::MemoChanged(GtkTextBuffer*, gpointer p) {
  auto* c = static_cast<TMemo*>(p);
  // Replacing the buffer's text deletes and then inserts, so "changed" can fire on a half-done
  // state; SetText reports once when it has finished.
  if (c->FSettingText) return;
  ui_internal::GuardCallback([c] { c->TextChanged(); });
}

// Typing beyond MaxLength: only what fits goes in.
void TFormControlSignals::MemoInsert(GtkTextBuffer* buffer, GtkTextIter* at, gchar* text, gint length, gpointer p) {
  auto* c = static_cast<TMemo*>(p);
  // FLimiting lets through the insertion made further down and the one made by SetText, which has
  // already cut its text; without it the nested signal would be limited again.
  if (c->FLimiting || c->FMaxLength <= 0) return;
  const gint have = gtk_text_buffer_get_char_count(buffer);
  const glong adding = g_utf8_strlen(text, length);
  // Counted in code points, not bytes: with a limit of 10, 8 characters present and 5 pasted, room
  // is 2 and the paste is cut to its first 2.
  const glong room = std::max<glong>(0, c->FMaxLength - have);
  if (adding <= room) return;
  // Keeps GTK's default handler from inserting the whole text after this one returns.
  g_signal_stop_emission_by_name(buffer, "insert-text");
  if (room == 0) return;
  // Turns the count of code points into a byte position, so the cut cannot split a UTF-8 sequence.
  const gchar* end = g_utf8_offset_to_pointer(text, room);
  c->FLimiting = true;
  // Inserting through the signal's own iterator also makes it valid again, which GTK requires of a
  // handler that changes the buffer.
  gtk_text_buffer_insert(buffer, at, text, static_cast<gint>(end - text));
  c->FLimiting = false;
}

namespace {
// Line breaks as the memo keeps them: "\n" alone.
String WithLineFeeds(const String& Text) {
  String out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'\r') {
      out += u'\n';
      // Skips the "\n" of a "\r\n" pair so that it gives one break: "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
    } else {
      out += Text[i];
    }
  }
  return out;
}

GtkTextBuffer* BufferOf(void* View) { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(View)); }
}  // namespace

// The widgets and FCss come before SetColor, ApplyStyle and SetBounds, because the style and size
// code works on them. The GTK settings made here match the fields' defaults, such as word wrap on
// and tabs not accepted.
TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  GtkWidget* view = gtk_text_view_new();
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  FScrolled = scrolled;
  FView = view;
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 2);
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), 2);
  FCss = NewProvider();
  AddProvider(scrolled, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, scrolled);
  GtkTextBuffer* buffer = BufferOf(view);
  g_signal_connect(buffer, "changed", G_CALLBACK(TFormControlSignals::MemoChanged), this);
  g_signal_connect(buffer, "insert-text", G_CALLBACK(TFormControlSignals::MemoInsert), this);
  TFormControlSignals::WatchMotion(this, view);
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  FFocus->Watch(view);
  SetColor(clWindow);
  SetScrollBars(ssNone);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  ApplyStyle();
  SetBounds(0, 0, 185, 89);
}

// FFocus goes first because its callbacks call DoEnter and DoExit on this object. The signal
// handlers carry this as their data, so they are disconnected before the memo is gone.
TMemo::~TMemo() {
  FFocus.reset();
  g_signal_handlers_disconnect_by_data(BufferOf(FView), this);
  g_signal_handlers_disconnect_by_data(W(FView), this);
  FreeProvider(FCss);
}

String TMemo::Text() const {
  GtkTextBuffer* buffer = BufferOf(FView);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  String result = TextOf(text);
  g_free(text);
  return result;
}

void TMemo::SetText(const String& Value) {
  std::string utf8 = Utf16ToUtf8(WithLineFeeds(Value));
  if (FMaxLength > 0) {
    const glong n = g_utf8_strlen(utf8.c_str(), static_cast<gssize>(utf8.size()));
    // The limit applies after line breaks are converted, so "\r\n" counts as one character. The
    // cut falls between code points: with a limit of 2, "éab" keeps 3 bytes, two for "é" and one
    // for "a".
    if (n > FMaxLength) utf8.resize(static_cast<size_t>(g_utf8_offset_to_pointer(utf8.c_str(), FMaxLength) - utf8.c_str()));
  }
  {
    FSettingText = true;
    FLimiting = true;
    // Lowers both flags on leaving the block, also by an exception, and before TextChanged, so
    // that edits made from OnChange are limited and reported as usual.
    struct TBack {
      TMemo& M;
      ~TBack() {
        M.FSettingText = false;
        M.FLimiting = false;
      }
    } back{*this};
    gtk_text_buffer_set_text(BufferOf(FView), utf8.c_str(), static_cast<gint>(utf8.size()));
  }
  TextChanged();
}

void TMemo::TextChanged() {
  String text = Text();
  if (text == FLastText) return;
  // Stored before OnChange runs, so a handler that sets the same text again finds no difference
  // and the calls end there.
  FLastText = std::move(text);
  if (OnChange) OnChange(this);
}

// Counts lines between breaks, not the rows that word wrap makes; an empty memo has one line.
Integer TMemo::LineCount() const { return gtk_text_buffer_get_line_count(BufferOf(FView)); }

String TMemo::Lines(Integer Index) const {
  GtkTextBuffer* buffer = BufferOf(FView);
  if (Index < 0 || Index >= LineCount()) return String();
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_line(buffer, &start, Index);
  end = start;
  if (!gtk_text_iter_ends_line(&end)) gtk_text_iter_forward_to_line_end(&end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  String result = TextOf(text);
  g_free(text);
  return result;
}

void TMemo::SetMaxLength(Integer Value) {
  FMaxLength = std::max(Value, 0);
  // A text already too long is cut at once by SetText, so lowering the limit can raise OnChange.
  // Negative values become 0, which means no limit.
  if (FMaxLength > 0 && CodePointCount(Text()) > FMaxLength) SetText(Text());
}

void TMemo::SetReadOnly(bool Value) {
  FReadOnly = Value;
  // Holds back the user's editing; SetText writes to the buffer directly and still works.
  gtk_text_view_set_editable(GTK_TEXT_VIEW(FView), !Value);
}

void TMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(FView), Value ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
  // Whether the horizontal bar shows depends on FWordWrap, so the policy is worked out again.
  SetScrollBars(FScrollBars);
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  // Without a bar the text still scrolls with the caret; a wrapped memo never needs one across.
  const bool h = (Value == scroll_style::ssHorizontal || Value == ssBoth) && !FWordWrap;
  const bool v = Value == ssVertical || Value == ssBoth;
  // GTK_POLICY_EXTERNAL hides a bar but keeps scrolling possible; GTK_POLICY_NEVER would instead
  // let the text dictate the window's size.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(FScrolled), h ? GTK_POLICY_ALWAYS : GTK_POLICY_EXTERNAL,
                                 v ? GTK_POLICY_ALWAYS : GTK_POLICY_EXTERNAL);
}

void TMemo::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  gtk_text_view_set_justification(GTK_TEXT_VIEW(FView), Value == taCenter         ? GTK_JUSTIFY_CENTER
                                                        : Value == taRightJustify ? GTK_JUSTIFY_RIGHT
                                                                                  : GTK_JUSTIFY_LEFT);
}

void TMemo::SetBorderStyle(TFormBorderStyle Value) {
  // A style other than bsNone is kept as bsSingle.
  FBorderStyle = Value == bsNone ? bsNone : bsSingle;
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(FScrolled),
                                      FBorderStyle == bsNone ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
  ApplyStyle();
}

void TMemo::SetWantTabs(bool Value) {
  FWantTabs = Value;
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(FView), Value);
}

void TMemo::SelectAll() {
  GtkTextBuffer* buffer = BufferOf(FView);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // The caret goes to the first iterator, so it ends up at the start of the text with the
  // selection reaching to the end.
  gtk_text_buffer_select_range(buffer, &start, &end);
}

// Builds the complete style sheet from the current font, colour and border, so whatever changes
// one of them has to call this again.
void TMemo::ApplyStyle() {
  std::string css = "textview, textview text { " + CssFont(Font()) + "}\n";
  css += "textview text { " + CssBackground(Color()) + "}\n";
  css += "textview text:disabled { color: " + CssColor(clGrayText) + "; }\n";
  if (FBorderStyle == bsNone) css += "scrolledwindow { " + CssBorder(bsNone) + "}\n";
  LoadCss(FCss, css);
}

void TMemo::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  gtk_widget_grab_focus(W(FView));
}

// True when the view is the focus widget of its window, even while that window is not the active
// one.
bool TMemo::Focused() const { return gtk_widget_is_focus(W(FView)); }

void TMemo::Resize() {
  SizePart(*this, FScrolled);
  TWinControl::Resize();
}

void TMemo::FontChanged() {
  ApplyStyle();
  TWinControl::FontChanged();
}

void TMemo::ColorChanged() {
  // Without a style provider there is nothing to restyle yet.
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

}  // namespace ht
