/*
 * Runs a modal GTK colour chooser, unless a process-wide hook answers in its place. The hook sits
 * in one static object that SetEditDialogHook replaces and that both HtColorDialog and
 * AskEditDialogHook consult. HtColorDialog hands the hook the colour as "#rrggbb" text and parses
 * its reply; when the hook leaves the question unhandled, the GTK dialog opens, reports its
 * rectangle through Mapped and is destroyed before the call returns.
 */
#include "platform/ui/dialogs/edit_dialogs.h"

#include <gtk/gtk.h>

#include <charconv>
#include <string>

#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/dialog_parent.h"
#include "platform/ui/main_loop.h"

namespace ht {

namespace {

THtEditDialogHook& Hook() {
  static THtEditDialogHook hook;
  return hook;
}

// Drops the alpha byte and writes six digits from the top nibble of red down: 0xFF3366CC gives
// "#3366cc".
String HexColor(Cardinal C) {
  char buf[8] = {'#'};
  for (int i = 0; i < 6; ++i) buf[1 + i] = "0123456789abcdef"[(C >> (20 - 4 * i)) & 0xF];
  return Utf8ToUtf16(std::string(buf, 7));
}

// "#rrggbb" (or "rrggbb") as an opaque ARGB value; False for anything else.
Boolean ParseHexColor(const String& S, Cardinal& C) {
  std::string t = Utf16ToUtf8(S);
  if (!t.empty() && t[0] == '#') t.erase(0, 1);
  if (t.size() != 6) return false;
  unsigned v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, 16);
  // The whole text must be consumed, so "12345g", where from_chars stops after five digits, is
  // refused.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  C = 0xFF000000u | v;
  return true;
}

struct TShownWatch {
  const std::function<void(const TRect&)>* OnShown;
};

gboolean Mapped(GtkWidget* W, GdkEvent*, gpointer Data) {
  auto* watch = static_cast<TShownWatch*>(Data);
  if (watch->OnShown && *watch->OnShown) {
    gint x = 0, y = 0, w = 0, h = 0;
    if (GdkWindow* gw = gtk_widget_get_window(W)) {
      gdk_window_get_origin(gw, &x, &y);
      w = gdk_window_get_width(gw);
      h = gdk_window_get_height(gw);
    }
    (*watch->OnShown)(TRect{x, y, x + w, y + h});
  }
  return FALSE;
}

}  // namespace

void SetEditDialogHook(THtEditDialogHook Value) { Hook() = std::move(Value); }

Boolean AskEditDialogHook(const String& Kind, const String& Caption, String& Value, Boolean& Handled) {
  Handled = false;
  if (!Hook()) return false;
  return Hook()(Kind, Caption, Value, Handled);
}

Boolean HtColorDialog(Cardinal& Color, TWinControl* Owner, const std::function<void(const TRect&)>& OnShown) {
  const String caption = u"Colors";
  if (Hook()) {
    Boolean handled = false;
    String answer = HexColor(Color);
    const Boolean ok = Hook()(u"color", caption, answer, handled);
    if (handled) {
      Cardinal c = 0;
      // A handled answer that does not parse counts as a cancel and leaves Color as it was.
      if (!ok || !ParseHexColor(answer, c)) return false;
      Color = c;
      return true;
    }
  }
  HtRequireDisplay();
  GtkWidget* dialog = gtk_color_chooser_dialog_new(Utf16ToUtf8(caption).c_str(), DialogParent(Owner));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // The colour is kept as ARGB: red in bits 16..23, blue in bits 0..7.
  GdkRGBA rgba{((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, (Color & 0xFF) / 255.0, 1.0};
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
  // watch lives on this stack frame; the handler can use it because gtk_dialog_run blocks here and
  // the dialog is destroyed before the return.
  TShownWatch watch{&OnShown};
  g_signal_connect(dialog, "map-event", G_CALLBACK(Mapped), &watch);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  const Boolean ok = response == GTK_RESPONSE_OK;
  if (ok) {
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
    // Clamps to 0..255 and rounds to nearest: 0.5 gives 127.5 + 0.5, so 128.
    auto byte = [](double v) { return static_cast<Cardinal>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0 + 0.5); };
    Color = 0xFF000000u | (byte(rgba.red) << 16) | (byte(rgba.green) << 8) | byte(rgba.blue);
  }
  gtk_widget_destroy(dialog);
  (void)HtProcessMessages();
  return ok;
}

}  // namespace ht
