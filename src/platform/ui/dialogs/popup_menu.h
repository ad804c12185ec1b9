// TPopupMenu: a context menu whose items are plain data (caption, name, hint, image index, tag, click handler)
// until Popup shows them as a native menu. The item list can be built and changed without a display; only Popup,
// the shown menu and its test hooks need one.
//
// Captions are shown as they are: no markup and no mnemonic underscores are interpreted, line breaks become
// blanks, and a caption of "-" is a separator line. Popup returns at once; a chosen item's OnClick runs later
// from the main loop, after the menu closed. Items removed while the menu shows are no longer reachable from it.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/component.h"
#include "platform/ui/ui_types.h"

namespace ht {

class TPopupMenu;

class TMenuItem : public TObject {
  HT_DECLARE_CLASS(TMenuItem, TObject)

 public:
  TMenuItem() = default;
  // A caption of "-" makes the item a separator line.
  Boolean IsLine() const { return Caption == u"-"; }

  String Caption;
  String Name;
  String Hint;
  Integer ImageIndex = -1;
  Int64 Tag = 0;
  Boolean Enabled = true;
  TNotifyEvent OnClick;

  // Sub-items, owned: an item with any is shown as a submenu of them (its own click is then never raised).
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // Raises EListError out of range.
  TMenuItem* Items(Integer Index) const;
  // Appends the item (this item owns it) and answers it; nil is ignored.
  TMenuItem* Add(std::unique_ptr<TMenuItem> Item);
  // Frees every sub-item.
  void Clear() { FItems.clear(); }

 private:
  friend class TPopupMenu;
  UInt64 FId = 0;  // unique in the process, so a shown row never reaches a later item at the same address
  std::vector<std::unique_ptr<TMenuItem>> FItems;
  // The list access that items and menus share.
  static TMenuItem* ItemAt(const std::vector<std::unique_ptr<TMenuItem>>& List, Integer Index);
  static TMenuItem* AddTo(std::vector<std::unique_ptr<TMenuItem>>& List, std::unique_ptr<TMenuItem> Item);
};

class TPopupMenu : public TComponent {
  HT_DECLARE_CLASS(TPopupMenu, TComponent)

 public:
  explicit TPopupMenu(TComponent* AOwner = nullptr);
  ~TPopupMenu() override;

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // Raises EListError out of range.
  TMenuItem* Items(Integer Index) const;
  // Appends the item (the menu owns it) and answers it.
  TMenuItem* Add(std::unique_ptr<TMenuItem> Item);
  // Removes and frees the item at Index (EListError out of range).
  void Delete(Integer Index);
  void Clear();

  // Raised by Popup before the items are shown, so that a handler can fill them in.
  TNotifyEvent OnPopup;
  // The control the menu pops up for (its window anchors the native menu); forgotten when it is freed.
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value);
  // The screen point of the last Popup.
  TPoint PopupPoint;

  // Raises OnPopup, then shows the items at the screen point (X, Y). Without items nothing is shown.
  void Popup(Integer X, Integer Y);
  // Closes the shown menu (nothing when none shows).
  void CloseMenu();
  // The native menu is up.
  Boolean MenuShowing() const;

  // For tests: the rows of the shown menu (separators as "-"), as the native items hold their text, and whether
  // each row would be taken as markup or with mnemonics; and the choice of one row as a click would make it.
  struct TShownRow {
    String Text;
    Boolean Markup = false;
    Boolean Mnemonic = false;
    // The rows of its submenu (empty without one).
    std::vector<TShownRow> SubRows;
  };
  std::vector<TShownRow> ShownRows() const;
  void ChooseShownRow(Integer Row);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend struct TPopupMenuSignals;
  void DestroyNative();
  void BuildNative();
  void ItemChosen(UInt64 Id);
  void FillNative(void* Menu, const std::vector<std::unique_ptr<TMenuItem>>& Items);
  static TMenuItem* FindChosen(const std::vector<std::unique_ptr<TMenuItem>>& Items, UInt64 Id);

  std::vector<std::unique_ptr<TMenuItem>> FItems;
  TComponent* FPopupComponent = nullptr;
  void* FMenu = nullptr;  // the GtkMenu built by the last Popup (one reference held)
};

}  // namespace ht
