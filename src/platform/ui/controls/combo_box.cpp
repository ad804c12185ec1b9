#include "platform/ui/controls/combo_box.h"

#include <gtk/gtk.h>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_control_internal.h"

namespace ht {

using namespace form_parts;

HT_DEFINE_CLASS(TComboBox)

void TFormControlSignals::ComboChanged(GtkComboBox*, gpointer p) {
  auto* c = static_cast<TComboBox*>(p);
  if (c->FQuiet) return;
  ui_internal::GuardCallback([c] { c->UserChanged(); });
}

void TFormControlSignals::ComboEntryChanged(GtkEditable*, gpointer p) {
  auto* c = static_cast<TComboBox*>(p);
  if (c->FQuiet) return;
  // Choosing an item writes its text into the field too: that change is the choice's, reported once.
  if (gtk_combo_box_get_active(GTK_COMBO_BOX(c->FCombo)) >= 0) return;
  ui_internal::GuardCallback([c] {
    if (c->OnChange) c->OnChange(c);
  });
}

void TFormControlSignals::ComboPopup(GObject*, GParamSpec*, gpointer p) {
  auto* c = static_cast<TComboBox*>(p);
  gboolean shown = FALSE;
  g_object_get(c->FCombo, "popup-shown", &shown, nullptr);
  ui_internal::GuardCallback([c, shown] {
    if (shown && c->OnDropDown) c->OnDropDown(c);
    if (!shown && c->OnCloseUp) c->OnCloseUp(c);
  });
}

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
  FItems->OnChange = [this](TObject*) { FillWidget(); };
  FCss = NewProvider();
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  SetColor(clWindow);
  MakeWidget();
  FChrome = std::max(0, NaturalHeight(W(FCombo)) - FontLineHeight(Font()));
  SetBounds(0, 0, 145, FontLineHeight(Font()) + FChrome);
}

TComboBox::~TComboBox() {
  if (FFreed) *FFreed = true;
  FFocus.reset();
  if (FCombo) g_signal_handlers_disconnect_by_data(W(FCombo), this);
  if (FCombo)
    if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo)); entry && GTK_IS_ENTRY(entry))
      g_signal_handlers_disconnect_by_data(entry, this);
  FItems->OnChange = nullptr;
  FreeProvider(FCss);
}

// The native list is made anew when the style changes between a list and a field that takes typing.
void TComboBox::MakeWidget() {
  const bool typed = FStyle == csDropDown || FStyle == csSimple;
  Integer index = -1;
  String text;
  if (FCombo) {
    index = ItemIndex();
    text = Text();
    g_signal_handlers_disconnect_by_data(W(FCombo), this);
    if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo)); entry && GTK_IS_ENTRY(entry))
      g_signal_handlers_disconnect_by_data(entry, this);
    gtk_widget_destroy(W(FCombo));
    FCombo = nullptr;
  }
  GtkWidget* combo = typed ? gtk_combo_box_text_new_with_entry() : gtk_combo_box_text_new();
  FCombo = combo;
  AddProvider(combo, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, combo);
  SizePart(*this, combo);
  g_signal_connect(combo, "changed", G_CALLBACK(TFormControlSignals::ComboChanged), this);
  g_signal_connect(combo, "notify::popup-shown", G_CALLBACK(TFormControlSignals::ComboPopup), this);
  TFormControlSignals::WatchMotion(this, combo);
  if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo)); entry && GTK_IS_ENTRY(entry)) {
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
    g_signal_connect(entry, "changed", G_CALLBACK(TFormControlSignals::ComboEntryChanged), this);
    FFocus->Watch(entry);
  }
  // The parts that take the focus: the field, or the button that opens the list.
  WatchFocusableParts(*FFocus, combo, true);
  gtk_widget_set_can_focus(combo, FALSE);
  ApplyStyle();
  FillWidget();
  ++FQuiet;
  if (index >= 0 && index < FItems->Count())
    gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), index);
  else if (typed && !text.empty())
    gtk_entry_set_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(FCombo))), Utf16ToUtf8(text).c_str());
  --FQuiet;
}

void TComboBox::FillWidget() {
  if (!FCombo) return;
  ++FQuiet;
  const Integer index = gtk_combo_box_get_active(GTK_COMBO_BOX(FCombo));
  GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(FCombo);
  gtk_combo_box_text_remove_all(combo);
  for (Integer i = 0; i < FItems->Count(); ++i)
    gtk_combo_box_text_append_text(combo, Utf16ToUtf8(FItems->Strings(i)).c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), index < FItems->Count() ? index : -1);
  --FQuiet;
}

Integer TComboBox::ItemIndex() const { return FCombo ? gtk_combo_box_get_active(GTK_COMBO_BOX(FCombo)) : -1; }

void TComboBox::SetItemIndex(Integer Value) {
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  ++FQuiet;
  gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), Value);
  if (Value < 0)
    if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo)); entry && GTK_IS_ENTRY(entry))
      gtk_entry_set_text(GTK_ENTRY(entry), "");
  --FQuiet;
}

String TComboBox::Text() const {
  if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo)); entry && GTK_IS_ENTRY(entry))
    return TextOf(gtk_entry_get_text(GTK_ENTRY(entry)));
  const Integer index = ItemIndex();
  return index >= 0 && index < FItems->Count() ? FItems->Strings(index) : String();
}

void TComboBox::SetText(const String& Value) {
  // The item of exactly that text, if there is one, is the chosen one.
  Integer index = -1;
  for (Integer i = 0; i < FItems->Count(); ++i)
    if (FItems->Strings(i) == Value) {
      index = i;
      break;
    }
  GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo));
  if (entry && GTK_IS_ENTRY(entry)) {
    ++FQuiet;
    gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), index);
    gtk_entry_set_text(GTK_ENTRY(entry), Utf16ToUtf8(Value).c_str());
    --FQuiet;
    return;
  }
  SetItemIndex(index);
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  const bool typedBefore = FStyle == csDropDown || FStyle == csSimple;
  FStyle = Value;
  const bool typedNow = FStyle == csDropDown || FStyle == csSimple;
  if (typedBefore != typedNow) MakeWidget();
}

void TComboBox::SetDropDownCount(Integer Value) { FDropDownCount = std::max(Value, 1); }

void TComboBox::SetBevelKind(TBevelKind Value) {
  FBevelKind = Value;
  ApplyStyle();
}

bool TComboBox::DroppedDown() const {
  gboolean shown = FALSE;
  g_object_get(FCombo, "popup-shown", &shown, nullptr);
  return shown;
}

void TComboBox::SetDroppedDown(bool Value) {
  if (Value == DroppedDown()) return;
  if (!Value) {
    gtk_combo_box_popdown(GTK_COMBO_BOX(FCombo));
    return;
  }
  if (Showing()) gtk_combo_box_popup(GTK_COMBO_BOX(FCombo));
}

void TComboBox::AddItem(const String& Item) { FItems->Add(Item); }

void TComboBox::Clear() {
  FItems->Clear();
  SetItemIndex(-1);
}

void TComboBox::PickItem(Integer Index) {
  if (Index < 0 || Index >= FItems->Count()) return;
  if (Index == ItemIndex()) {
    // Choosing the chosen item again is still the user's choice.
    UserChanged();
    return;
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), Index);
}

void TComboBox::UserChanged() {
  // Each handler may free the combo box: the flag lives on this frame, and a nested report passes its end on.
  bool freed = false;
  bool* const outer = FFreed;
  FFreed = &freed;
  // A copy runs: the handler's own closure lives in the combo box that it may free.
  const auto run = [&](const TNotifyEvent& Event) {
    if (const TNotifyEvent e = Event; e) e(this);
    return !freed;
  };
  if (run(OnClick) && run(OnChange)) (void)run(OnSelect);
  if (freed) {
    if (outer) *outer = true;
    return;
  }
  FFreed = outer;
}

void TComboBox::ApplyStyle() {
  const std::string font = CssFont(Font());
  const std::string back = CssBackground(Color());
  std::string css = "combobox, combobox button, combobox cellview, combobox entry { " + font + "}\n";
  css += "combobox button, combobox entry { " + back + "min-height: 0; padding-top: 1px; padding-bottom: 1px; }\n";
  if (FBevelKind == bkNone) css += "combobox button.combo { border-radius: 0; }\n";
  css += "combobox *:disabled { color: " + CssColor(clGrayText) + "; }\n";
  LoadCss(FCss, css);
}

void TComboBox::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo)); entry && GTK_IS_ENTRY(entry)) {
    gtk_widget_grab_focus(entry);
    return;
  }
  // The combo box hands the focus to the part that takes it (the button that opens the list).
  gtk_widget_grab_focus(W(FCombo));
}

bool TComboBox::Focused() const { return FFocus && FFocus->AnyPartFocused(); }

void TComboBox::Resize() {
  SizePart(*this, FCombo);
  TWinControl::Resize();
}

void TComboBox::FontChanged() {
  ApplyStyle();
  SetHeight(FontLineHeight(Font()) + FChrome);
  TWinControl::FontChanged();
}

void TComboBox::ColorChanged() {
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

}  // namespace ht
