/*
 * Asks for several text values in one modal window, with a label and a field for each prompt. The
 * edit-dialog hook is asked first, with the values written as a JSON array of strings and its
 * answer parsed back. Otherwise the font, labels and first field are measured, a layout function
 * that touches no widgets turns the measures into rectangles, and a nested main loop runs until
 * the signal handlers record an answer. The caller's values are replaced only on a confirmation.
 */
#include "platform/ui/dialogs/multi_input.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "platform/rtl/numbers.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/dialog_parent.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/main_loop.h"

namespace ht {

constexpr Integer kMultiInputMaxLength = 255;

// Works in pixels, scaling dialog units by M.X / 4 across and M.Y / 8 down. With M.X 8, a widest
// label of 60 and EditWidth 100, the label column is 68, the margin 16 and the client width (100 +
// 68) * 8 / 4 = 336.
TMultiInputLayout LayoutMultiInput(const TMultiInputMetrics& M, Integer EditWidth) {
  TMultiInputLayout L;
  const size_t n = std::min(M.LabelWidths.size(), M.LabelHeights.size());
  Integer widest = 0;
  for (size_t i = 0; i < n; ++i) widest = std::max(widest, M.LabelWidths[i]);
  const Integer p = widest + M.X;
  const Integer margin = MulDiv(8, M.X, 4);
  L.LabelColumn = p;
  L.ClientWidth = MulDiv(EditWidth + p, M.X, 4);
  Integer y = MulDiv(8, M.Y, 8);
  Integer lastEditBottom = y;
  for (size_t i = 0; i < n; ++i) {
    const Integer labelW = std::min(M.LabelWidths[i], p);
    const TRect label{margin, y, margin + labelW, y + M.LabelHeights[i]};
    // The field's text baseline level with the label's last line: both baselines are the text area's top plus the
    // ascent plus one, the label's text area being the label itself.
    const Integer labelBaseline = M.Ascent + 1;
    const Integer editBaseline = M.EditClientTop + M.Ascent + 1;
    const Integer editLeft = label.Left + p;
    // The ascents cancel out, leaving the label's last line minus EditClientTop. With M.Y 16 and
    // EditClientTop 4, a 16-pixel label at 16 puts its field at 12, and a 32-pixel label there
    // puts it at 28.
    const Integer editTop = label.Top + M.LabelHeights[i] - M.Y + (labelBaseline - editBaseline);
    const Integer editWidth = L.ClientWidth - editLeft - margin;
    L.Labels.push_back(label);
    L.Edits.push_back(TRect{editLeft, editTop, editLeft + editWidth, editTop + M.EditHeight});
    y = editTop + M.EditHeight + 5;
    lastEditBottom = editTop + M.EditHeight;
  }
  const Integer top = lastEditBottom + 15;
  const Integer w = MulDiv(50, M.X, 4);
  const Integer h = MulDiv(14, M.Y, 8);
  // Both buttons are placed from the right edge. In a client width of 336 with M.X 8, each is 100
  // wide with a margin of 16, so OK starts at 104 and Cancel at 220, ending 16 short of the edge.
  const Integer okLeft = L.ClientWidth - 2 * (w + margin);
  const Integer cancelLeft = L.ClientWidth - (w + margin);
  L.Ok = TRect{okLeft, top, okLeft + w, top + h};
  L.Cancel = TRect{cancelLeft, top, cancelLeft + w, top + h};
  L.ClientHeight = top + h + 13;
  return L;
}

String ShownPrompt(const String& Prompt, Boolean& Password) {
  // A control character in front marks a password and is cut off for display: U+0001 followed by
  // "PIN" shows "PIN". A prompt of that one character alone is no password and is shown as it
  // stands.
  Password = Prompt.size() >= 2 && Prompt[0] < u' ';
  return Password ? Prompt.substr(1) : Prompt;
}

String MultiInputValuesJSON(const std::vector<String>& Values) {
  String out = u"[";
  for (size_t i = 0; i < Values.size(); ++i) {
    if (i) out += u",";
    out += u"\"";
    for (Char c : Values[i]) {
      if (c == u'"' || c == u'\\') {
        out += u'\\';
        out += c;
      } else if (c < 0x20 || c == 0x7F) {
        static const char16_t* hex = u"0123456789abcdef";
        out += u"\\u00";
        out += hex[(c >> 4) & 0xF];
        out += hex[c & 0xF];
      } else {
        out += c;
      }
    }
    out += u"\"";
  }
  return out + u"]";
}

Boolean ParseMultiInputValues(const String& JSON, std::vector<String>& Values) {
  size_t i = 0;
  auto blanks = [&] {
    while (i < JSON.size() && (JSON[i] == u' ' || JSON[i] == u'\t' || JSON[i] == u'\r' || JSON[i] == u'\n')) ++i;
  };
  auto hexDigit = [](Char c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  // Strings gather here and reach Values only once the whole text has parsed, so a failure at any
  // point leaves the caller's list as it was.
  std::vector<String> out;
  blanks();
  if (i >= JSON.size() || JSON[i] != u'[') return false;
  ++i;
  blanks();
  // The empty array is taken here because the loop below demands a string at each turn; that also
  // makes it refuse a comma before the closing bracket.
  if (i < JSON.size() && JSON[i] == u']') {
    ++i;
  } else {
    for (;;) {
      blanks();
      if (i >= JSON.size() || JSON[i] != u'"') return false;
      ++i;
      String s;
      for (;;) {
        if (i >= JSON.size()) return false;
        const Char c = JSON[i++];
        if (c == u'"') break;
        // Control characters below 0x20 are accepted only in escaped form.
        if (c < 0x20) return false;
        if (c != u'\\') {
          s += c;
          continue;
        }
        if (i >= JSON.size()) return false;
        const Char e = JSON[i++];
        switch (e) {
          case u'"': s += u'"'; break;
          case u'\\': s += u'\\'; break;
          case u'/': s += u'/'; break;
          case u'b': s += u'\b'; break;
          case u'f': s += u'\f'; break;
          case u'n': s += u'\n'; break;
          case u'r': s += u'\r'; break;
          case u't': s += u'\t'; break;
          case u'u': {
            // Exactly four digits are needed. Each escape adds one UTF-16 unit, 00e9 giving 0xE9,
            // so a character beyond U+FFFF takes two escapes in a row.
            if (i + 4 > JSON.size()) return false;
            int v = 0;
            for (int k = 0; k < 4; ++k) {
              const int d = hexDigit(JSON[i + k]);
              if (d < 0) return false;
              v = v * 16 + d;
            }
            i += 4;
            s += static_cast<Char>(v);
            break;
          }
          default:
            return false;
        }
      }
      out.push_back(std::move(s));
      blanks();
      if (i < JSON.size() && JSON[i] == u',') {
        ++i;
        continue;
      }
      if (i < JSON.size() && JSON[i] == u']') {
        ++i;
        break;
      }
      return false;
    }
  }
  blanks();
  // Only blanks may follow the closing bracket.
  if (i != JSON.size()) return false;
  Values = std::move(out);
  return true;
}

namespace {

// What the signal handlers share with MultiInputQuery. It lives on that function's stack and
// points to other locals there, which holds because the window is destroyed before the function
// returns.
struct TDialogRun {
  GMainLoop* Loop = nullptr;
  Boolean Ok = false;
  const TMultiInputShown* OnShown = nullptr;
  GtkWidget* Fixed = nullptr;
  const TMultiInputLayout* Layout = nullptr;
  Boolean Reported = false;
};

// The one way out for buttons, keys and the close box: the answer is stored first, then the loop
// is told to stop.
void Finish(TDialogRun* R, Boolean Ok) {
  R->Ok = Ok;
  if (g_main_loop_is_running(R->Loop)) g_main_loop_quit(R->Loop);
}

void OkClicked(GtkButton*, gpointer Data) { Finish(static_cast<TDialogRun*>(Data), true); }
void CancelClicked(GtkButton*, gpointer Data) { Finish(static_cast<TDialogRun*>(Data), false); }

gboolean DeleteEvent(GtkWidget*, GdkEvent*, gpointer Data) {
  Finish(static_cast<TDialogRun*>(Data), false);
  // TRUE stops GTK from destroying the window itself; MultiInputQuery still uses it after the loop
  // and destroys it there.
  return TRUE;
}

gboolean KeyPressed(GtkWidget*, GdkEventKey* Event, gpointer Data) {
  if (Event->keyval != GDK_KEY_Escape) return FALSE;
  Finish(static_cast<TDialogRun*>(Data), false);
  return TRUE;
}

gboolean Mapped(GtkWidget*, GdkEvent*, gpointer Data) {
  auto* r = static_cast<TDialogRun*>(Data);
  // A window can be mapped more than once, for example after being minimised, but the caller is
  // told only the first time.
  if (r->Reported || !r->OnShown || !*r->OnShown) return FALSE;
  r->Reported = true;
  gint x = 0, y = 0;
  // A GtkFixed normally draws in its parent's window, so the origin found here is that window's;
  // adding the allocation's offset gives the screen position of the client area.
  if (GdkWindow* gw = gtk_widget_get_window(r->Fixed)) gdk_window_get_origin(gw, &x, &y);
  GtkAllocation a{};
  gtk_widget_get_allocation(r->Fixed, &a);
  x += a.x;
  y += a.y;
  (*r->OnShown)(TRect{x, y, x + r->Layout->ClientWidth, y + r->Layout->ClientHeight}, *r->Layout);
  return FALSE;
}

Integer PreferredWidth(GtkWidget* W) {
  gint minimum = 0, natural = 0;
  gtk_widget_get_preferred_width(W, &minimum, &natural);
  return natural;
}

Integer PreferredHeight(GtkWidget* W) {
  gint minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(W, &minimum, &natural);
  return natural;
}

void Place(GtkFixed* Fixed, GtkWidget* W, const TRect& R) {
  gtk_widget_set_size_request(W, std::max(R.Right - R.Left, 1), std::max(R.Bottom - R.Top, 1));
  gtk_fixed_put(Fixed, W, R.Left, R.Top);
}

}  // namespace

Boolean MultiInputQuery(const String& Caption, const std::vector<String>& Prompts, std::vector<String>& Values,
                        Integer EditWidth, TWinControl* Owner, const TMultiInputShown& OnShown) {
  // At least one prompt is needed, since the first field is later measured and focused, and each
  // prompt must have its value.
  if (Prompts.empty() || Prompts.size() != Values.size()) return false;
  {
    Boolean handled = false;
    String answer = MultiInputValuesJSON(Values);
    const Boolean ok = AskEditDialogHook(u"multi", Caption, answer, handled);
    if (handled) {
      std::vector<String> values;
      // The answer must hold as many values as were sent; a refusal, malformed text or another
      // count returns False with Values untouched.
      if (!ok || !ParseMultiInputValues(answer, values) || values.size() != Values.size()) return false;
      // The hook's values are held to the same limit of 255 as typed ones.
      for (String& v : values)
        if (v.size() > static_cast<size_t>(kMultiInputMaxLength)) v.resize(kMultiInputMaxLength);
      Values = std::move(values);
      return true;
    }
  }
  HtRequireDisplay();
  // 1. The form and its units, from the form's font.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), Utf16ToUtf8(Caption).c_str());
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  if (GtkWindow* parent = DialogParent(Owner)) gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  TMultiInputMetrics m;
  {
    // M.X is the width of "W". M.Y is one more than the height of a text line, and the ascent is
    // the distance from the line's top to its baseline.
    PangoLayout* layout = gtk_widget_create_pango_layout(window, "W");
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    m.X = w;
    pango_layout_set_text(layout, "Hj", -1);
    pango_layout_get_pixel_size(layout, &w, &h);
    m.Y = h + 1;
    m.Ascent = PANGO_PIXELS(pango_layout_get_baseline(layout));
    g_object_unref(layout);
  }
  // 2. and 3. The labels and their natural sizes; the fields.
  std::vector<GtkWidget*> labels, edits;
  for (size_t i = 0; i < Prompts.size(); ++i) {
    Boolean password = false;
    const String shown = ShownPrompt(Prompts[i], password);
    GtkWidget* label = gtk_label_new(Utf16ToUtf8(shown).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    m.LabelWidths.push_back(PreferredWidth(label));
    m.LabelHeights.push_back(PreferredHeight(label));
    GtkWidget* edit = gtk_entry_new();
    // Set before the text, so that a longer initial value is cut as well.
    gtk_entry_set_max_length(GTK_ENTRY(edit), kMultiInputMaxLength);
    if (password) {
      gtk_entry_set_visibility(GTK_ENTRY(edit), FALSE);
      gtk_entry_set_invisible_char(GTK_ENTRY(edit), '*');
    }
    gtk_entry_set_text(GTK_ENTRY(edit), Utf16ToUtf8(Values[i]).c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(edit), TRUE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), edit);
    labels.push_back(label);
    edits.push_back(edit);
  }
  {
    gtk_entry_set_width_chars(GTK_ENTRY(edits[0]), 1);
    // The fields are alike in height, so the first is measured for all. With a height of 34 and
    // M.Y 20, the text area of 19 starts (34 - 19) / 2 = 7 pixels down.
    m.EditHeight = PreferredHeight(edits[0]);
    // The field centres its text area.
    m.EditClientTop = std::max<Integer>(0, (m.EditHeight - (m.Y - 1)) / 2);
  }
  // 4. to 8. Everything in its place.
  const TMultiInputLayout L = LayoutMultiInput(m, EditWidth);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, L.ClientWidth, L.ClientHeight);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  for (size_t i = 0; i < labels.size(); ++i) {
    Place(GTK_FIXED(fixed), labels[i], L.Labels[i]);
    Place(GTK_FIXED(fixed), edits[i], L.Edits[i]);
  }
  GtkWidget* ok = gtk_button_new_with_mnemonic("_OK");
  GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
  Place(GTK_FIXED(fixed), ok, L.Ok);
  Place(GTK_FIXED(fixed), cancel, L.Cancel);
  // GTK accepts only a widget that can be the default as the window's default; Return in a field
  // then presses OK.
  gtk_widget_set_can_default(ok, TRUE);
  gtk_window_set_default(GTK_WINDOW(window), ok);
  // 9. Modal until a button, Return in a field, Escape or closing answers.
  TDialogRun run;
  run.Loop = g_main_loop_new(nullptr, FALSE);
  run.OnShown = &OnShown;
  run.Fixed = fixed;
  run.Layout = &L;
  g_signal_connect(ok, "clicked", G_CALLBACK(OkClicked), &run);
  g_signal_connect(cancel, "clicked", G_CALLBACK(CancelClicked), &run);
  g_signal_connect(window, "delete-event", G_CALLBACK(DeleteEvent), &run);
  g_signal_connect(window, "key-press-event", G_CALLBACK(KeyPressed), &run);
  g_signal_connect(window, "map-event", G_CALLBACK(Mapped), &run);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(edits[0]);
  gtk_editable_select_region(GTK_EDITABLE(edits[0]), 0, -1);
  g_main_loop_run(run.Loop);
  g_main_loop_unref(run.Loop);
  // The fields are read before the window is destroyed, since their text goes with it. After a
  // cancel they are not read at all.
  if (run.Ok)
    for (size_t i = 0; i < edits.size(); ++i) Values[i] = Utf8ToUtf16(gtk_entry_get_text(GTK_ENTRY(edits[i])));
  gtk_widget_destroy(window);
  (void)HtProcessMessages();
  return run.Ok;
}

}  // namespace ht
