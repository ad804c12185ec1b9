#include "platform/ui/dialogs/popup_menu.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/ui_internal.h"

namespace ht {

HT_DEFINE_CLASS(TMenuItem)
HT_DEFINE_CLASS(TPopupMenu)

namespace {

std::atomic<UInt64> gNextItemId{0};

// The text a row shows: line breaks and other control characters would split or garble a menu row.
std::string RowText(const String& Caption) {
  String shown = Caption;
  for (Char& c : shown)
    if (c < 0x20 || c == 0x7F) c = u' ';
  return Utf16ToUtf8(shown);
}

GtkWidget* Menu(void* p) { return static_cast<GtkWidget*>(p); }

// The press or release that opened the menu, or one made up for the anchor's window when the menu is opened
// from code (GTK places and grabs a menu for the event that triggered it).
GdkEvent* TriggerEvent(GdkWindow* Window) {
  if (GdkEvent* current = gtk_get_current_event()) return current;
  GdkEvent* e = gdk_event_new(GDK_BUTTON_RELEASE);
  // Without an anchor the menu goes to the pointer on the screen's root window.
  if (!Window) Window = gdk_get_default_root_window();
  if (Window) e->button.window = GDK_WINDOW(g_object_ref(Window));
  e->button.time = GDK_CURRENT_TIME;
  e->button.button = 3;
  GdkDisplay* display = Window ? gdk_window_get_display(Window) : gdk_display_get_default();
  if (GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr)
    gdk_event_set_device(e, gdk_seat_get_pointer(seat));
  return e;
}

}  // namespace

struct TPopupMenuSignals {
  struct TRow {
    TPopupMenu* Menu;
    UInt64 Id;
  };
  static void Activate(GtkMenuItem*, gpointer p) {
    const TRow row = *static_cast<TRow*>(p);
    ui_internal::GuardCallback([row] { row.Menu->ItemChosen(row.Id); });
  }
  static void FreeRow(gpointer p, GClosure*) { delete static_cast<TRow*>(p); }
};

TMenuItem* TMenuItem::ItemAt(const std::vector<std::unique_ptr<TMenuItem>>& List, Integer Index) {
  if (Index < 0 || static_cast<size_t>(Index) >= List.size())
    throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return List[static_cast<size_t>(Index)].get();
}

TMenuItem* TMenuItem::AddTo(std::vector<std::unique_ptr<TMenuItem>>& List, std::unique_ptr<TMenuItem> Item) {
  if (!Item) return nullptr;
  Item->FId = ++gNextItemId;
  List.push_back(std::move(Item));
  return List.back().get();
}

TMenuItem* TMenuItem::Items(Integer Index) const { return ItemAt(FItems, Index); }
TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> Item) { return AddTo(FItems, std::move(Item)); }

namespace {

std::vector<TPopupMenu::TShownRow> RowsOf(GtkWidget* Menu) {
  std::vector<TPopupMenu::TShownRow> rows;
  GList* children = gtk_container_get_children(GTK_CONTAINER(Menu));
  for (GList* l = children; l; l = l->next) {
    GtkWidget* row = GTK_WIDGET(l->data);
    TPopupMenu::TShownRow shown;
    if (GTK_IS_SEPARATOR_MENU_ITEM(row)) {
      shown.Text = u"-";
    } else if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(row)); child && GTK_IS_LABEL(child)) {
      shown.Text = Utf8ToUtf16(gtk_label_get_text(GTK_LABEL(child)));
      shown.Markup = gtk_label_get_use_markup(GTK_LABEL(child));
      shown.Mnemonic = gtk_label_get_use_underline(GTK_LABEL(child));
    }
    if (GTK_IS_MENU_ITEM(row))
      if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(row))) shown.SubRows = RowsOf(sub);
    rows.push_back(std::move(shown));
  }
  g_list_free(children);
  return rows;
}

}  // namespace

// The item of that id among Items and their sub-items, depth first; nil when none (it went while the menu showed).
TMenuItem* TPopupMenu::FindChosen(const std::vector<std::unique_ptr<TMenuItem>>& Items, UInt64 Id) {
  for (const auto& item : Items) {
    if (item->FId == Id) return item.get();
    if (TMenuItem* found = FindChosen(item->FItems, Id)) return found;
  }
  return nullptr;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

TPopupMenu::~TPopupMenu() { DestroyNative(); }

TMenuItem* TPopupMenu::Items(Integer Index) const { return TMenuItem::ItemAt(FItems, Index); }
TMenuItem* TPopupMenu::Add(std::unique_ptr<TMenuItem> Item) { return TMenuItem::AddTo(FItems, std::move(Item)); }

void TPopupMenu::Delete(Integer Index) {
  (void)Items(Index);
  FItems.erase(FItems.begin() + Index);
}

void TPopupMenu::Clear() { FItems.clear(); }

void TPopupMenu::SetPopupComponent(TComponent* Value) {
  // The link of a component that is no longer the popup's stays: it may be shared with a link the component made
  // itself (a panel that holds this menu), and telling a component's end twice is harmless.
  FPopupComponent = Value;
  if (FPopupComponent) FreeNotification(FPopupComponent);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DestroyNative() {
  if (!FMenu) return;
  GtkWidget* menu = Menu(FMenu);
  FMenu = nullptr;
  gtk_menu_popdown(GTK_MENU(menu));
  gtk_widget_destroy(menu);
  g_object_unref(menu);
}

void TPopupMenu::BuildNative() {
  DestroyNative();
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  FMenu = menu;
  FillNative(menu, FItems);
}

void TPopupMenu::FillNative(void* Target, const std::vector<std::unique_ptr<TMenuItem>>& Items) {
  for (const std::unique_ptr<TMenuItem>& item : Items) {
    GtkWidget* row;
    if (item->IsLine()) {
      row = gtk_separator_menu_item_new();
    } else {
      // A plain label: neither markup nor mnemonics are read from the caption.
      row = gtk_menu_item_new_with_label(RowText(item->Caption).c_str());
      gtk_widget_set_sensitive(row, item->Enabled);
      if (item->Count() > 0) {
        // The submenu belongs to its row and goes with the menu.
        GtkWidget* sub = gtk_menu_new();
        FillNative(sub, item->FItems);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(row), sub);
      } else {
        g_signal_connect_data(row, "activate", G_CALLBACK(TPopupMenuSignals::Activate),
                              new TPopupMenuSignals::TRow{this, item->FId}, TPopupMenuSignals::FreeRow,
                              GConnectFlags(0));
      }
    }
    gtk_widget_show(row);
    gtk_menu_shell_append(GTK_MENU_SHELL(Target), row);
  }
}

void TPopupMenu::Popup(Integer X, Integer Y) {
  PopupPoint = TPoint{X, Y};
  if (OnPopup) OnPopup(this);
  if (FItems.empty()) {
    DestroyNative();
    return;
  }
  HtRequireDisplay();
  BuildNative();
  GtkMenu* menu = GTK_MENU(Menu(FMenu));
  auto* anchor = dynamic_cast<TWinControl*>(FPopupComponent);
  GtkWidget* widget = anchor ? static_cast<GtkWidget*>(anchor->NativeWidget()) : nullptr;
  GdkWindow* window = widget && gtk_widget_get_realized(widget) ? gtk_widget_get_window(widget) : nullptr;
  GdkEvent* trigger = TriggerEvent(window);
  if (window) {
    const TPoint client = anchor->ScreenToClient(PopupPoint);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    // The widget's window may be its parent's when the widget has none of its own.
    const Integer dx = gtk_widget_get_has_window(widget) ? 0 : a.x, dy = gtk_widget_get_has_window(widget) ? 0 : a.y;
    const GdkRectangle rect{client.X + dx, client.Y + dy, 1, 1};
    gtk_menu_popup_at_rect(menu, window, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  } else {
    gtk_menu_popup_at_pointer(menu, trigger);
  }
  gdk_event_free(trigger);
}

void TPopupMenu::CloseMenu() {
  if (FMenu) gtk_menu_popdown(GTK_MENU(Menu(FMenu)));
}

Boolean TPopupMenu::MenuShowing() const { return FMenu && gtk_widget_get_visible(Menu(FMenu)); }

std::vector<TPopupMenu::TShownRow> TPopupMenu::ShownRows() const {
  return FMenu ? RowsOf(Menu(FMenu)) : std::vector<TShownRow>();
}

void TPopupMenu::ChooseShownRow(Integer Row) {
  if (!FMenu || Row < 0) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(Menu(FMenu)));
  GtkWidget* row = static_cast<GtkWidget*>(g_list_nth_data(children, static_cast<guint>(Row)));
  g_list_free(children);
  // As a click does: the menu closes, then the row is activated.
  if (row) gtk_menu_shell_activate_item(GTK_MENU_SHELL(Menu(FMenu)), row, TRUE);
  ui_internal::RaiseKeptException();
}

void TPopupMenu::ItemChosen(UInt64 Id) {
  TMenuItem* item = FindChosen(FItems, Id);
  if (!item || !item->Enabled || !item->OnClick) return;
  // A copy: the handler may change the items or free the menu.
  TNotifyEvent click = item->OnClick;
  click(item);
}

}  // namespace ht
