/*
 * Presents a GTK combo box as a control of this library. The rows come from a string list whose
 * change handler refills the native widget, while the chosen index and the typed text live in the
 * widget and are read back from it. Changes made by code raise FQuiet around the native calls, so
 * the "changed" handlers report only what happens while it is zero, and a choice then reaches the
 * events through UserChanged. Owner-drawn styles replace the text renderer by one whose row is set
 * by SetRendererRow just before it draws through TComboItemPainter. A style change that adds or
 * removes the text field rebuilds the widget and carries the choice over.
 */
#include "platform/ui/controls/combo_box.h"

#include <gtk/gtk.h>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_control_internal.h"

namespace ht {

using namespace form_parts;

HT_DEFINE_CLASS(TComboBox)

// ---- The cell renderer of owner-drawn rows ----
//
// One renderer serves the closed box and every row of the open list: the combo box sets the row it is about to
// draw (its cell data function) and then asks it to render.

struct HtItemRenderer {
  // The parent instance must stay the first member: GObject treats a pointer to this struct as a
  // pointer to its parent, and the casts below rely on the same address.
  GtkCellRenderer parent;
  TComboBox* owner;
  gint index;
};
struct HtItemRendererClass {
  GtkCellRendererClass parent_class;
};

// Generates ht_item_renderer_get_type and expects the class_init and init functions further down
// under exactly this name prefix.
G_DEFINE_TYPE(HtItemRenderer, ht_item_renderer, GTK_TYPE_CELL_RENDERER)

struct TComboItemPainter {
  static void Render(TComboBox& C, cairo_t* cr, GtkWidget* Widget, const GdkRectangle* Area,
                     GtkCellRendererState Flags, Integer Index) {
    // An index of -1, which the renderer holds until a row is set, ends here too.
    if (Index < 0 || Index >= C.FItems->Count() || !C.FCombo) return;
    // The closed box draws through the combo's own child, so the widget passed in tells it apart
    // from a row of the open list.
    const bool edit = Widget == gtk_bin_get_child(GTK_BIN(C.FCombo));
    // The open list marks the row under the pointer: a tree row as prelit, a menu row by its item's state.
    bool hot = !edit && (Flags & GTK_CELL_RENDERER_PRELIT);
    if (!edit)
      if (GtkWidget* item = gtk_widget_get_parent(Widget);
          item && GTK_IS_MENU_ITEM(item) && (gtk_widget_get_state_flags(item) & GTK_STATE_FLAG_PRELIGHT))
        hot = true;
    TOwnerDrawState state;
    if (edit) state.Include(odComboBoxEdit);
    // The closed box never counts as selected: it gets odComboBoxEdit and keeps the control's own
    // colours. A row under the pointer gets both odSelected and odHotLight.
    if (hot || (!edit && (Flags & GTK_CELL_RENDERER_SELECTED))) state.Include(odSelected);
    if (hot) state.Include(odHotLight);
    if (!C.Enabled()) state.Include(odDisabled);
    // TRect holds edges, not a size: an area at 4,2 of 100 by 18 becomes 4,2,104,20.
    const TRect rect{Area->x, Area->y, Area->x + Area->width, Area->y + Area->height};
    TListItemCanvas canvas;
    canvas.FHandle = cr;
    canvas.FItemRect = rect;
    const bool selected = state.Contains(odSelected);
    canvas.FBrushColor = selected ? clHighlight : C.Color();
    // Disabled wins over selected, so a selected row of a disabled box has grey text on the
    // highlight colour.
    canvas.FFontColor = !C.Enabled() ? clGrayText : selected ? clHighlightText : C.Font().Color();
    // The clip keeps a handler's drawing inside its own row, and the restore after it drops the
    // clip and other drawing state the handler changed.
    cairo_save(cr);
    cairo_rectangle(cr, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    cairo_clip(cr);
    canvas.FillRect(rect, canvas.FBrushColor);
    ui_internal::GuardCallback([&] { C.DrawItem(Index, rect, state, canvas); });
    cairo_restore(cr);
    // This runs on each draw of the hot row, so a handler can get the same index several times in
    // a row.
    if (hot) {
      // A copy runs: the handler may change the combo box's events.
      const THotItemEvent e = C.OnHotItem;
      if (e) ui_internal::GuardCallback([&] { e(&C, Index); });
    }
  }
};

static void ht_item_renderer_render(GtkCellRenderer* Cell, cairo_t* cr, GtkWidget* Widget, const GdkRectangle*,
                                    const GdkRectangle* Area, GtkCellRendererState Flags) {
  auto* self = reinterpret_cast<HtItemRenderer*>(Cell);
  if (self->owner) TComboItemPainter::Render(*self->owner, cr, Widget, Area, Flags, self->index);
}

static void ht_item_renderer_get_preferred_width(GtkCellRenderer* Cell, GtkWidget*, gint* Minimum, gint* Natural) {
  // About as wide as the closed box's text part: the open list shows each row's name and sample side by side.
  auto* self = reinterpret_cast<HtItemRenderer*>(Cell);
  // A box 145 wide asks for 105; one of 40 or less asks for 1. The minimum of 1 lets the list make
  // the row narrower.
  const gint w = self->owner ? std::max(self->owner->Width() - 40, 1) : 1;
  if (Minimum) *Minimum = 1;
  if (Natural) *Natural = w;
}

static void ht_item_renderer_get_preferred_height(GtkCellRenderer* Cell, GtkWidget*, gint* Minimum, gint* Natural) {
  auto* self = reinterpret_cast<HtItemRenderer*>(Cell);
  // Minimum and natural height are equal, so a row asks for exactly ItemHeight. Both owner-drawn
  // styles share this one height.
  const gint h = self->owner ? self->owner->ItemHeight() : 1;
  if (Minimum) *Minimum = h;
  if (Natural) *Natural = h;
}

static void ht_item_renderer_class_init(HtItemRendererClass* Class) {
  GtkCellRendererClass* cell = GTK_CELL_RENDERER_CLASS(Class);
  cell->render = ht_item_renderer_render;
  cell->get_preferred_width = ht_item_renderer_get_preferred_width;
  cell->get_preferred_height = ht_item_renderer_get_preferred_height;
}

static void ht_item_renderer_init(HtItemRenderer* Self) {
  Self->owner = nullptr;
  Self->index = -1;
}

// The row about to be drawn, from the row the list hands over.
static void SetRendererRow(GtkCellLayout*, GtkCellRenderer* Cell, GtkTreeModel* Model, GtkTreeIter* Iter, gpointer) {
  auto* self = reinterpret_cast<HtItemRenderer*>(Cell);
  self->index = -1;
  if (GtkTreePath* path = gtk_tree_model_get_path(Model, Iter)) {
    // The first number of the path is the top-level row. It is copied out before the path is
    // freed, because the index array belongs to the path.
    if (gtk_tree_path_get_depth(path) >= 1) self->index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
  }
}

void TFormControlSignals::ComboChanged(GtkComboBox*, gpointer p) {
  auto* c = static_cast<TComboBox*>(p);
  // FQuiet is a counter, not a flag, so that quiet sections can nest and each undoes only its own
  // step.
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
  // The same notification comes for opening and closing, so the property is read to tell which it
  // was.
  gboolean shown = FALSE;
  g_object_get(c->FCombo, "popup-shown", &shown, nullptr);
  ui_internal::GuardCallback([c, shown] {
    if (shown && c->OnDropDown) c->OnDropDown(c);
    if (!shown && c->OnCloseUp) c->OnCloseUp(c);
  });
}

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
  FItems->OnChange = [this](TObject*) { FillWidget(); };
  // The provider and the focus follower must exist before MakeWidget, which attaches both to the
  // new widget.
  FCss = NewProvider();
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  SetColor(clWindow);
  MakeWidget();
  // What the widget needs beyond one line of text. With a natural height of 29 and a line of 17 it
  // is 12, and a later font with a line of 24 makes the box 36 high.
  FChrome = std::max(0, NaturalHeight(W(FCombo)) - FontLineHeight(Font()));
  SetBounds(0, 0, 145, FontLineHeight(Font()) + FChrome);
}

TComboBox::~TComboBox() {
  // Tells a UserChanged still running further up the stack that its object is gone.
  if (FFreed) *FFreed = true;
  // The renderer may outlive the control inside the toolkit: it must no longer call back.
  if (FCombo && FOwnerDrawn) {
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(FCombo));
    for (GList* c = cells; c; c = c->next)
      if (G_TYPE_CHECK_INSTANCE_TYPE(c->data, ht_item_renderer_get_type()))
        reinterpret_cast<HtItemRenderer*>(c->data)->owner = nullptr;
    g_list_free(cells);
  }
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
  // The old widget is the only place that holds the choice and the typed text, so both are read
  // before it is destroyed. Text looks at the widget rather than at FStyle, which already has the
  // new value here.
  if (FCombo) {
    index = ItemIndex();
    text = Text();
    // Disconnected first, so that tearing the old widget down is not reported as a user's change.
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
    // Lets the field shrink below GTK's default entry width, down to the size of the control.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
    g_signal_connect(entry, "changed", G_CALLBACK(TFormControlSignals::ComboEntryChanged), this);
    FFocus->Watch(entry);
  }
  // The parts that take the focus: the field, or the button that opens the list.
  WatchFocusableParts(*FFocus, combo, true);
  gtk_widget_set_can_focus(combo, FALSE);
  // A new widget starts with the toolkit's text renderer; the flag must say so before
  // ApplyRenderer compares the style with it.
  FOwnerDrawn = false;
  ApplyRenderer();
  ApplyStyle();
  FillWidget();
  // The rows must be filled before the index can be set. Typed text that matches no chosen item
  // survives only if the new widget has a field; a change to a list style drops it.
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
  // The choice is kept by position, not by text. With row 3 of 5 chosen, removing row 0 leaves
  // index 3 on the former row 4; if only 3 rows remain, nothing is chosen.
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
  // Choosing no row leaves the field's text as it was, so it is emptied here.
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
  // With duplicate texts the first match wins.
  for (Integer i = 0; i < FItems->Count(); ++i)
    if (FItems->Strings(i) == Value) {
      index = i;
      break;
    }
  GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo));
  if (entry && GTK_IS_ENTRY(entry)) {
    ++FQuiet;
    // The row goes first because choosing it writes its text into the field. Setting the same text
    // again changes nothing, and with index -1 the text still goes in.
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
  // Only a change between a list and a field needs a new widget; otherwise swapping the renderer
  // is enough.
  if (typedBefore != typedNow)
    MakeWidget();
  else
    ApplyRenderer();
}

void TComboBox::ApplyRenderer() {
  if (!FCombo) return;
  const bool owner = FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable;
  if (owner == FOwnerDrawn) return;
  GtkCellLayout* layout = GTK_CELL_LAYOUT(FCombo);
  gtk_cell_layout_clear(layout);
  if (owner) {
    auto* cell = static_cast<HtItemRenderer*>(g_object_new(ht_item_renderer_get_type(), nullptr));
    cell->owner = this;
    // The layout takes over the renderer's floating reference, so nothing is released here.
    gtk_cell_layout_pack_start(layout, GTK_CELL_RENDERER(cell), TRUE);
    gtk_cell_layout_set_cell_data_func(layout, GTK_CELL_RENDERER(cell), SetRendererRow, nullptr, nullptr);
  } else {
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    gtk_cell_layout_pack_start(layout, cell, TRUE);
    // Column 0 is where GtkComboBoxText keeps the row's text.
    gtk_cell_layout_set_attributes(layout, cell, "text", 0, nullptr);
  }
  FOwnerDrawn = owner;
  gtk_widget_queue_resize(W(FCombo));
}

Integer TComboBox::ItemHeight() const {
  // With a line of 17 a row is 19 high, which leaves DrawItem one pixel above the text and one
  // below.
  return FItemHeight > 0 ? FItemHeight : std::max(FontLineHeight(Font()) + 2, 1);
}

void TComboBox::SetItemHeight(Integer Value) {
  // The lower bound of 1 means that 0 cannot be passed to go back to following the font.
  FItemHeight = std::max(Value, 1);
  if (FCombo) gtk_widget_queue_resize(W(FCombo));
}

void TComboBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State, const TListItemCanvas& Canvas) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State, Canvas);
    return;
  }
  if (Index < 0 || Index >= FItems->Count()) return;
  Canvas.TextOut(Rect.Left + 2, Rect.Top + 1, FItems->Strings(Index), Font(), Canvas.FontColor());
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
  // A request to open while the control is not on the screen is dropped, not remembered.
  if (Showing()) gtk_combo_box_popup(GTK_COMBO_BOX(FCombo));
}

void TComboBox::AddItem(const String& Item) { FItems->Add(Item); }

void TComboBox::Clear() {
  FItems->Clear();
  // Refilling the rows leaves typed text in the field; this empties it as well.
  SetItemIndex(-1);
}

void TComboBox::PickItem(Integer Index) {
  if (Index < 0 || Index >= FItems->Count()) return;
  if (Index == ItemIndex()) {
    // Choosing the chosen item again is still the user's choice.
    UserChanged();
    return;
  }
  // FQuiet is deliberately not raised: the native "changed" signal carries the choice to
  // UserChanged. GTK sends none when the index stays the same, hence the direct call above.
  gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), Index);
}

void TComboBox::UserChanged() {
  // Each handler may free the combo box: the flag lives on this frame, and a nested report passes its end on.
  bool freed = false;
  // Suppose OnClick picks another item: the inner call keeps the outer frame's flag here. If an
  // inner handler frees the box, the destructor sets the inner flag, the inner call sets the outer
  // one, and the outer call skips OnChange and OnSelect. From then on only locals may be read.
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
  // Minimum height and padding are set here so that the theme's own values do not force the box
  // higher than one line of a small font needs.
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

// The follower is null early in construction and late in destruction; the box then counts as not
// focused.
bool TComboBox::Focused() const { return FFocus && FFocus->AnyPartFocused(); }

void TComboBox::Resize() {
  SizePart(*this, FCombo);
  TWinControl::Resize();
}

void TComboBox::FontChanged() {
  ApplyStyle();
  // The height follows the new font and replaces any height the caller had set.
  SetHeight(FontLineHeight(Font()) + FChrome);
  TWinControl::FontChanged();
}

void TComboBox::ColorChanged() {
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

}  // namespace ht
