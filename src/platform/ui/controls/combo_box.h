// The drop-down list of form elements (see form_control_parts.h for what every form control shares).
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/string_list.h"
#include "platform/ui/controls/form_control_parts.h"
#include "platform/ui/controls/list_box.h"

namespace ht {

HT_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)

// ---- TComboBox: a list that drops down ----
//
// Items changes (Add, Assign, Clear ...) reach the list at once; Items().OnChange belongs to the combo box.
//
// The owner-drawn styles leave every row of the open list, and the chosen item in the closed box (odComboBoxEdit),
// to DrawItem (OnDrawItem), on the row's rectangle already filled with the colour the row shows (the selection's
// for the row under the pointer). Rows are ItemHeight pixels high. As the open list draws the row under the
// pointer, the combo box reports it (OnHotItem): the row the user is about to choose.

// The row of the open list under the pointer.
using THotItemEvent = std::function<void(TObject* Sender, Integer Index)>;

class TComboBox : public TWinControl {
  HT_DECLARE_CLASS(TComboBox, TWinControl)
 public:
  explicit TComboBox(TComponent* AOwner = nullptr);
  ~TComboBox() override;

  TStringList& Items() noexcept { return *FItems; }
  const TStringList& Items() const noexcept { return *FItems; }
  // The chosen item, -1 for none. Values outside the items choose none.
  Integer ItemIndex() const;
  void SetItemIndex(Integer Value);
  // csDropDownList: the chosen item's text (empty for none), and SetText chooses the item of that text.
  // csDropDown and csSimple: the text in the field, which the user may type. Owner-drawn styles count as
  // csDropDownList.
  String Text() const;
  void SetText(const String& Value);
  TComboBoxStyle Style() const noexcept { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  // Rows the open list should show before it scrolls (default 8). Kept for the caller: the desktop's drop-down
  // menu shows as many rows as the screen holds.
  Integer DropDownCount() const noexcept { return FDropDownCount; }
  void SetDropDownCount(Integer Value);
  TBevelKind BevelKind() const noexcept { return FBevelKind; }
  void SetBevelKind(TBevelKind Value);
  bool DroppedDown() const;
  void SetDroppedDown(bool Value);
  // Adds an item; the same as Items().Add.
  void AddItem(const String& Item);
  void Clear();
  // Chooses the item as the user does in the open list: the user's events follow (an index out of range does
  // nothing).
  void PickItem(Integer Index);
  // The height of an owner-drawn row; a new combo box takes a line of its font and two pixels. At least 1.
  Integer ItemHeight() const;
  void SetItemHeight(Integer Value);

  void SetFocus() override;
  bool Focused() const override;

  // OnChange and OnClick both follow the user's choice (OnClick first); OnSelect too, last.
  TNotifyEvent OnChange, OnClick, OnSelect, OnDropDown, OnCloseUp;
  TDrawItemEvent OnDrawItem;
  THotItemEvent OnHotItem;

 protected:
  // Defaults: OnDrawItem, or without it the item's text in the control's font.
  virtual void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State, const TListItemCanvas& Canvas);
  void Resize() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend struct TFormControlSignals;
  friend struct TComboItemPainter;
  void MakeWidget();
  // The owner-drawn styles paint through a cell renderer of ours; the others show the text.
  void ApplyRenderer();
  void FillWidget();
  void ApplyStyle();
  void UserChanged();
  std::unique_ptr<TStringList> FItems;
  void* FCombo = nullptr;  // GtkComboBoxText*
  void* FCss = nullptr;
  TComboBoxStyle FStyle = csDropDown;
  Integer FDropDownCount = 8;
  TBevelKind FBevelKind = bkNone;
  Integer FQuiet = 0;  // changes made by code, not to be reported
  Integer FChrome = 0;
  Integer FItemHeight = 0;  // 0: following the font
  bool FOwnerDrawn = false;  // the renderer in place
  std::unique_ptr<TFocusFollower> FFocus;
  // Set by the destructor while the user's notifications run: a handler may free the combo box (its owner's change
  // script replacing the document), and the notifications after it must then not read it.
  bool* FFreed = nullptr;
};

}  // namespace ht
