/*
 * Wraps GTK widgets as form controls with captions, check states and values, and adds an open-file
 * dialog and a description of a form's controls. Captioned and spin controls make a GTK part in
 * the constructor, hand it to PutPart and set default bounds; Resize passes later sizes on with
 * SizePart. State lives in the widgets: Checked, Value and Text read it there, and a toggled
 * signal comes back through TFormLayerSignals and may raise OnClick, even for a change made by the
 * program. TOpenDialog asks the edit dialog hook before it opens a window.
 */
#include "platform/ui/dialogs/form_layer.h"

#include <gtk/gtk.h>

#include <climits>
#include <string>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/form_control_internal.h"
#include "platform/ui/dialogs/dialog_parent.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/main_loop.h"

namespace ht {

using namespace form_parts;

HT_DEFINE_CLASS(TCaptionControl)
HT_DEFINE_CLASS(TLabel)
HT_DEFINE_CLASS(TGroupBox)
HT_DEFINE_CLASS(TCheckBox)
HT_DEFINE_CLASS(TRadioButton)
HT_DEFINE_CLASS(TSpinEdit)
HT_DEFINE_CLASS(TButton)
HT_DEFINE_CLASS(TSpeedButton)
HT_DEFINE_CLASS(TOpenDialog)

struct TFormLayerSignals {
  static void Toggled(GtkToggleButton*, gpointer p) {
    auto* c = static_cast<TCheckBox*>(p);
    ui_internal::GuardCallback([c] { c->Toggled(); });
  }
};

void TCaptionControl::Resize() {
  // FPart is null until the derived constructor has made its part, and a resize before then has
  // nothing to size.
  if (FPart) SizePart(*this, FPart);
  TWinControl::Resize();
}

TLabel::TLabel(TComponent* AOwner) : TCaptionControl(AOwner) {
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  FPart = label;
  PutPart(*this, label);
  gtk_widget_set_can_focus(W(NativeWidget()), FALSE);
  SetBounds(0, 0, 65, 13);
}

void TLabel::SetCaption(const String& Value) {
  TCaptionControl::SetCaption(Value);
  gtk_label_set_text(GTK_LABEL(FPart), Utf16ToUtf8(Value).c_str());
}

TGroupBox::TGroupBox(TComponent* AOwner) : TCaptionControl(AOwner) {
  GtkWidget* frame = gtk_frame_new(nullptr);
  FPart = frame;
  PutPart(*this, frame);
  gtk_widget_set_can_focus(W(NativeWidget()), FALSE);
  SetBounds(0, 0, 185, 105);
}

void TGroupBox::SetCaption(const String& Value) {
  TCaptionControl::SetCaption(Value);
  // A null label removes the frame's title widget, where an empty text would keep one.
  gtk_frame_set_label(GTK_FRAME(FPart), Value.empty() ? nullptr : Utf16ToUtf8(Value).c_str());
}

TCheckBox::TCheckBox(TComponent* AOwner) : TCaptionControl(AOwner) {
  if (dynamic_cast<TRadioButton*>(this) == nullptr) {
    GtkWidget* box = gtk_check_button_new_with_label("");
    FPart = box;
    PutPart(*this, box);
    g_signal_connect(box, "toggled", G_CALLBACK(TFormLayerSignals::Toggled), this);
  }
  TabStop = true;
  SetBounds(0, 0, 97, 17);
}

TCheckBox::~TCheckBox() {
  // Without the disconnect, a toggled signal from a widget that outlives this object would reach a
  // destroyed control.
  if (FPart) g_signal_handlers_disconnect_by_data(W(FPart), this);
}

void TCheckBox::SetCaption(const String& Value) {
  TCaptionControl::SetCaption(Value);
  if (FPart) gtk_button_set_label(GTK_BUTTON(FPart), Utf16ToUtf8(Value).c_str());
}

Boolean TCheckBox::Checked() const {
  return FPart && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(FPart));
}

// GTK emits toggled only when the state really changes, so OnClick follows a change made here and
// stays silent when the box already has that state.
void TCheckBox::SetChecked(Boolean Value) {
  if (FPart) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FPart), Value ? TRUE : FALSE);
}

void TCheckBox::Click() { SetChecked(!Checked()); }

void TCheckBox::Toggled() {
  if (OnClick) OnClick(this);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TCheckBox(AOwner) {
  GtkWidget* radio = gtk_radio_button_new_with_label(nullptr, "");
  // Each radio button forms a GTK group of two with a twin that is never placed on the form. A
  // group member cannot be switched off directly, so activating the twin is how this button goes
  // off. GTK therefore does not link the buttons of one parent; Toggled does that.
  GtkWidget* off = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(radio));
  // No container owns the twin, so this object keeps the reference and gives it up in the
  // destructor.
  g_object_ref_sink(off);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(off), TRUE);
  FPart = radio;
  FOff = off;
  PutPart(*this, radio);
  g_signal_connect(radio, "toggled", G_CALLBACK(TFormLayerSignals::Toggled), this);
}

TRadioButton::~TRadioButton() {
  g_signal_handlers_disconnect_by_data(W(FPart), this);
  FPart = nullptr;
  gtk_widget_destroy(W(FOff));
  g_object_unref(FOff);
}

void TRadioButton::SetChecked(Boolean Value) {
  if (Value == Checked()) return;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Value ? FPart : FOff), TRUE);
}

void TRadioButton::Toggled() {
  // A button going off also emits toggled; returning here keeps OnClick for going on and ends the
  // chain when the loop below switches the siblings off.
  if (!Checked()) return;
  // The parent's other radio buttons go off, then the click is heard.
  if (TWinControl* parent = Parent())
    for (Integer i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this)
        other->SetChecked(false);
  if (OnClick) OnClick(this);
}

TSpinEdit::TSpinEdit(TComponent* AOwner) : TWinControl(AOwner) {
  GtkWidget* spin = gtk_spin_button_new_with_range(INT_MIN, INT_MAX, 1);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(spin), 0);
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);
  gtk_entry_set_width_chars(GTK_ENTRY(spin), 0);
  FSpin = spin;
  PutPart(*this, spin);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), 0);
  TabStop = true;
  SetBounds(0, 0, 121, 22);
}

TSpinEdit::~TSpinEdit() = default;

void TSpinEdit::Resize() {
  SizePart(*this, FSpin);
  TWinControl::Resize();
}

Integer TSpinEdit::Value() const {
  // The text the user typed counts even before the box has taken it.
  gtk_spin_button_update(GTK_SPIN_BUTTON(FSpin));
  return static_cast<Integer>(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(FSpin)));
}

void TSpinEdit::SetValue(Integer V) {
  // Both limits at 0 mean no limits. With limits 1 and 10, 42 becomes 10 and -3 becomes 1.
  if (FMin != 0 || FMax != 0) V = std::max(FMin, std::min(FMax, V));
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(FSpin), V);
}

void TSpinEdit::SetBoundsOfValue(Integer Min, Integer Max) {
  FMin = Min;
  // A Max below Min is raised to Min, so 5 and 3 allow only 5. GTK moves a current value outside
  // the new range to its nearest end.
  FMax = std::max(Min, Max);
  if (FMin == 0 && FMax == 0)
    gtk_spin_button_set_range(GTK_SPIN_BUTTON(FSpin), INT_MIN, INT_MAX);
  else
    gtk_spin_button_set_range(GTK_SPIN_BUTTON(FSpin), FMin, FMax);
}

// The entry as it stands, without the update that Value makes, so half-typed text shows here as
// typed.
String TSpinEdit::Text() const { return TextOf(gtk_entry_get_text(GTK_ENTRY(FSpin))); }

void TButton::Click() {
  // The inherited click comes first and ModalResult is read after it, so a value set during the
  // click counts. Outside a TModalForm the result goes nowhere.
  TPushButton::Click();
  if (ModalResult == mrNone) return;
  if (auto* form = dynamic_cast<TModalForm*>(ParentForm(this))) form->SetModalResult(ModalResult);
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TPushButton(AOwner) {
  TabStop = false;
  // Walks down the first-child chain from the native widget and takes the ability to focus away at
  // each level, ending at the first button found below it or at a widget without children.
  for (GtkWidget* w = W(NativeWidget()); w;) {
    gtk_widget_set_can_focus(w, FALSE);
    GtkWidget* child = GTK_IS_BIN(w) ? gtk_bin_get_child(GTK_BIN(w)) : nullptr;
    if (!child && GTK_IS_CONTAINER(w)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(w));
      child = children ? GTK_WIDGET(children->data) : nullptr;
      g_list_free(children);
    }
    if (child && GTK_IS_BUTTON(child)) {
      gtk_widget_set_can_focus(child, FALSE);
      break;
    }
    w = child;
  }
  SetBounds(0, 0, 23, 22);
}

Boolean TOpenDialog::Execute(TWinControl* Owner) {
  {
    Boolean handled = false;
    String answer = FileName;
    const Boolean ok = AskEditDialogHook(u"open", Title, answer, handled);
    if (handled) {
      if (!ok) return false;
      FileName = answer;
      return true;
    }
  }
  HtRequireDisplay();
  GtkWidget* dialog = gtk_file_chooser_dialog_new(Title.empty() ? "Open" : Utf16ToUtf8(Title).c_str(),
                                                  DialogParent(Owner), GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  // "Name|a;b|Name|c": one filter per pair, its patterns split at ";".
  {
    const std::string f = Utf16ToUtf8(Filter);
    std::vector<std::string> parts;
    size_t start = 0;
    // i runs one past the end so that the last part is stored too: "Text|*.txt;*.log|All|*" gives
    // four parts and so two filters.
    for (size_t i = 0; i <= f.size(); ++i)
      if (i == f.size() || f[i] == '|') {
        parts.push_back(f.substr(start, i - start));
        start = i + 1;
      }
    // A last part without a partner is ignored, and an empty Filter, being one empty part, adds no
    // filter.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, parts[i].c_str());
      size_t s = 0;
      const std::string& p = parts[i + 1];
      for (size_t k = 0; k <= p.size(); ++k)
        if (k == p.size() || p[k] == ';') {
          if (k > s) gtk_file_filter_add_pattern(filter, p.substr(s, k - s).c_str());
          s = k + 1;
        }
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    }
  }
  if (!FileName.empty()) {
    const std::string name = Utf16ToUtf8(FileName);
    if (g_path_is_absolute(name.c_str()))
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), name.c_str());
    else
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
  }
  Boolean ok = false;
  // Only an existing regular file is taken: the open action names existing files, and a name typed into the
  // location field is checked again here.
  while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    const Boolean exists = chosen && g_file_test(chosen, G_FILE_TEST_IS_REGULAR);
    if (exists) {
      FileName = Utf8ToUtf16(chosen);
      ok = true;
    }
    g_free(chosen);
    // chosen is freed by now, so the kept result of the test decides; a name that failed it brings
    // the dialog up again.
    if (exists) break;
  }
  gtk_widget_destroy(dialog);
  (void)HtProcessMessages();
  return ok;
}

TCustomForm* ParentForm(TWinControl* Control) {
  for (TWinControl* c = Control; c; c = c->Parent())
    if (auto* f = dynamic_cast<TCustomForm*>(c)) return f;
  return nullptr;
}

std::vector<TFormControlInfo> DescribeFormControls(TCustomForm& Form) {
  std::vector<TFormControlInfo> out;
  // Goes through the form's component list rather than its tree of child controls, and passes over
  // entries that are not window controls or have no name.
  for (Integer i = 0; i < Form.ComponentCount(); ++i) {
    auto* c = dynamic_cast<TWinControl*>(Form.Components(i));
    if (!c || c->Name().empty()) continue;
    TFormControlInfo info;
    info.Name = c->Name();
    info.Bounds = c->BoundsRect();
    info.Visible = c->Visible();
    info.Enabled = c->Enabled();
    if (auto* cc = dynamic_cast<TCaptionControl*>(c)) {
      info.Checked = cc->Checked();
      info.Text = cc->Caption();
    } else if (auto* b = dynamic_cast<TPushButton*>(c)) {
      info.Text = b->Caption();
    } else if (auto* e = dynamic_cast<TEdit*>(c)) {
      info.Text = e->Text();
    } else if (auto* s = dynamic_cast<TSpinEdit*>(c)) {
      // Text rather than Value, so that describing the form does not make the box commit what is
      // being typed.
      info.Text = s->Text();
    } else if (auto* cb = dynamic_cast<TComboBox*>(c)) {
      info.Text = cb->Text();
    }
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace ht
